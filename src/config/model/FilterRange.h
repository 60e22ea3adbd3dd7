#pragma once

#include "config/model/ReaderConfig.h"
#include "config/model/RegisterMap.h"

#include <algorithm>

namespace FilterRange {

// A filter as a digit-range picker of `digits` positions shows it once its start and then its
// length are written: the start held to 1..digits, the length cut at the last digit (Start 9,
// Length 4 of an 8-digit ID shows 8, 1). The picker takes no negative length; such a length,
// which only a file can hold, is clamped the way the reader stores it, and what is still
// negative after that is the run to the end of the ID, as the reader reads its 255 back.
inline CardFilter PickerFilter(CardFilter filter, qint32 digits) {
    if (filter.Length < 0) {
        RegisterMap::clampFilterRange(filter.Start, filter.Length, digits);
        if (filter.Length < 0)
            filter.Length = digits - filter.Start + 1;
        return filter;
    }
    filter.Start = std::clamp(filter.Start, 1, digits);
    filter.Length = std::min(filter.Length, digits - filter.Start + 1);
    return filter;
}

} // namespace FilterRange
