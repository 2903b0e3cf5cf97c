// The date, time and timestamp records of DATE, TIME and TIMESTAMP values and host buffers.
#pragma once

#include <cstdint>

struct date_rec_t {
    std::int16_t year;
    std::uint8_t month; // 1..12
    std::uint8_t day;   // 1..31
};

struct time_rec_t {
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    std::uint8_t zero;
    std::uint16_t msec; // 0..999
};

struct tstamp_rec_t {
    date_rec_t date;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    std::uint8_t zero;
    std::uint16_t msec;
};

static_assert(sizeof(date_rec_t) == 4);
static_assert(sizeof(time_rec_t) == 6);
static_assert(sizeof(tstamp_rec_t) == 10);
