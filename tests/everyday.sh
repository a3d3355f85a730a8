#!/bin/sh
# everyday.sh: asks the program everyday questions the way people type them
# (temperatures, cooking, fuel economy, data sizes, heights in feet and
# inches, money, speeds and weights) and shows what each gives at the first
# try: the answer on standard output and the hints a person at a terminal
# reads on standard error.  A report, not a test: it always ends with 0.
# Usage: everyday.sh PROGRAM.  With script(1) installed, standard error is a
# terminal, as for a person; without it no hints are shown.

prog=$1
if [ -z "$prog" ] || [ ! -x "$prog" ]; then
  echo "usage: $0 PROGRAM" >&2
  exit 2
fi
case $prog in /*) ;; *) prog=$(pwd)/$prog ;; esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
haveterminal=no
command -v script >/dev/null 2>&1 && haveterminal=yes

# One question per line: what is typed as the first argument, a tab, what is
# typed as the second (empty: the first alone).
questions() {
  cat <<'EOF'
72 °F	°C
tempF(72)	tempC
20 °C	°F
98.6 F	C
-40 degF	degC
350 fahrenheit	celsius
1 cup	ml
1/2 cup	ml
1|2 cup	ml
2 tbsp	tsp
6 tbsp sugar	g
1 cup flour	g
1 stick butter	g
8 oz	g
1 pint	ml
1 gallon	liters
30 mpg	l/100km
30 mpg	km/l
8 l/100km	mpg
1 GB	MB
1 GiB	MB
100 Mbps	MB/s
1 TB	GiB
1 KB	bytes
500 MB	GB
5'10"	cm
5 ft 10 in	cm
5 ft + 10 in	cm
180 cm	ft;in
6 feet	m
100 USD	EUR
100 dollars	euros
60 mph	km/h
100 km/h	mph
3 ft to cm	
1 acre	m^2
1 hectare	acres
1 horsepower	kW
1 atm	psi
32 psi	bar
1 light year	km
10 stone	kg
150 lb	kg
1 troy ounce	g
3000 rpm	rad/s
EOF
}

tab=$(printf '\t')
total=0
answered=0
questions | while IFS="$tab" read -r have want; do
  total=$((total + 1))
  set -- "$have"
  [ -n "$want" ] && set -- "$have" "$want"
  printf '%s\n' "$@" >"$work/args"
  # The arguments pass through a file, so that no quoting is needed.
  cat >"$work/run.sh" <<EOF
#!/bin/sh
n=0
while IFS= read -r line; do
  n=\$((n + 1))
  eval "a\$n=\\\$line"
done <'$work/args'
if [ \$n -eq 1 ]; then
  exec env -i HOME='$work/home' LANG=C.UTF-8 '$prog' "\$a1" >'$work/out'
fi
exec env -i HOME='$work/home' LANG=C.UTF-8 '$prog' "\$a1" "\$a2" >'$work/out'
EOF
  if [ $haveterminal = yes ]; then
    script -qec "sh '$work/run.sh'" /dev/null </dev/null 2>/dev/null | tr -d '\r' >"$work/err"
  else
    sh "$work/run.sh" 2>"$work/err" </dev/null
  fi
  status=$?
  if [ -n "$want" ]; then
    printf '\n%s  ->  %s\n' "$have" "$want"
  else
    printf '\n%s\n' "$have"
  fi
  sed 's/^/    hint  | /' "$work/err"
  sed 's/^/    out   | /' "$work/out"
  if [ $status -eq 0 ] && ! grep -q -i -e error -e unknown "$work/out"; then
    answered=$((answered + 1))
  fi
  echo "$total $answered" >"$work/count"
done
read -r total answered <"$work/count"
echo
echo "answered at the first try: $answered of $total (hints shown: $haveterminal)"
exit 0
