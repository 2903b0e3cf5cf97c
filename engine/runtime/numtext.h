// The engine's text-to-number readers and the REAL and FLOAT text writers.
//
//   str_to_int, str_to_long   blanks, optional sign, decimal digits; wraps, never fails
//   str_to_double             decimal number with optional fraction and exponent
//   real_to_text              single precision as text: 0, -1 (cut to fit), -2 (no text)
//   float_to_text             double precision as text: the same answers
#pragma once

int str_to_int(const char *text);
int str_to_long(const char *text);
double str_to_double(const char *text);

int real_to_text(float value, int area_size, char *area);
int float_to_text(double value, int area_size, char *area);
