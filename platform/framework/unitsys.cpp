// The units library stand-in (unitsys.h).
#include "platform/framework/unitsys.h"

namespace {

constexpr double inch = 0.0254;

// Metres per unit, codes 59 to 76.
constexpr double metres_per_unit[] = {
    1.0,          // 59 metre
    1.0e-6,       // 60 micrometre
    1.0e-3,       // 61 millimetre
    1.0e-2,       // 62 centimetre
    1.0e3,        // 63 kilometre
    inch,         // 64 inch
    12 * inch,    // 65 foot
    36 * inch,    // 66 yard
    63360 * inch, // 67 mile
    inch / 10,    // 68 tenth of an inch
    inch / 100,   // 69 hundredth of an inch
    inch / 1000,  // 70 thou
    198 * inch,   // 71 rod
    198 * inch,   // 72 pole
    7.92 * inch,  // 73 link
    792 * inch,   // 74 chain
    inch / 72,    // 75 point
    7920 * inch,  // 76 furlong
};

constexpr int first_code = 59;
constexpr int last_code = first_code + static_cast<int>(sizeof metres_per_unit / sizeof metres_per_unit[0]) - 1;

int default_length_unit = UNITSYS_DATABASE_UNIT;

bool known(int kind, int unit) { return kind == UNITSYS_LENGTH && unit >= first_code && unit <= last_code; }

} // namespace

HRESULT ConvertUnitToDbu(int kind, int unit, double value, double *dbu) {
    if (!dbu || !known(kind, unit))
        return E_INVALIDARG;
    *dbu = value * metres_per_unit[unit - first_code] / metres_per_unit[UNITSYS_DATABASE_UNIT - first_code];
    return S_OK;
}

HRESULT ConvertDbuToUnit(int kind, int unit, double dbu, double *value) {
    if (!value || !known(kind, unit))
        return E_INVALIDARG;
    *value = dbu * metres_per_unit[UNITSYS_DATABASE_UNIT - first_code] / metres_per_unit[unit - first_code];
    return S_OK;
}

HRESULT GetDefaultUnits(int kind, int *unit) {
    if (!unit || kind != UNITSYS_LENGTH)
        return E_INVALIDARG;
    *unit = default_length_unit;
    return S_OK;
}

HRESULT unitsys_set_default_units(int kind, int unit) {
    if (!known(kind, unit))
        return E_INVALIDARG;
    default_length_unit = unit;
    return S_OK;
}
