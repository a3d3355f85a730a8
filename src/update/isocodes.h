// isocodes.h: the alphabetic currency codes of ISO 4217 that are in use,
// which alone may become units of money.
#pragma once

#include <string_view>

// True when code is an active ISO 4217 alphabetic code.  Three capitals
// alone say nothing: BTU, PSI and KWH have that form and are units.
bool isiso4217(std::string_view code);
