#!/usr/bin/env python3
"""Writes packdec_cases.inc, the expected results of the packed decimal routines.

The values come from exact arithmetic (fractions, decimal) and the documented contracts:
sums aligned to the larger exponent's 16 base-100 positions and cut towards minus infinity,
products and quotients cut towards zero after 16 positions, rounding half away from zero,
exponents -63..63 (positive) and -64..63 (negative). Records are encoded here from scratch.

    python3 gen_packdec_cases.py > packdec_cases.inc
"""
import random
from decimal import Decimal, ROUND_HALF_UP, getcontext
from fractions import Fraction
from math import floor, trunc

getcontext().prec = 400
OVERFLOW, DIVZERO, PRECISION, SCALE, NUMSTRING = -20052, -20236, -20012, -20013, -20232
ZERO = Fraction(0)


def exponent(m):
    """E with 100^(E-1) <= m < 100^E for m > 0."""
    e = 0
    while Fraction(100) ** e <= m:
        e += 1
    while Fraction(100) ** (e - 1) > m:
        e -= 1
    return e


def cut(v, quantum, towards_floor):
    k = v / quantum
    return (floor(k) if towards_floor else trunc(k)) * quantum


def cut16(v):
    """Digits after the 16th dropped towards minus infinity (normalisation)."""
    if v == 0:
        return v
    e = exponent(abs(v))
    v2 = cut(v, Fraction(100) ** (e - 16), True)
    return v2 if v2 == v else cut16(v2)


def encode(v):
    """The normal record of v as 40 hex digits, or OVERFLOW."""
    if v == 0:
        return '0200c1' + '00' * 17
    neg = v < 0
    m = abs(v)
    e = exponent(m)
    n = m * Fraction(100) ** (16 - e)
    assert n.denominator == 1, v
    n = n.numerator
    digits = [(n // 100 ** (15 - i)) % 100 for i in range(16)]
    while digits[-1] == 0:
        digits.pop()
    if e > 63 or e < (-64 if neg else -63):
        return OVERFLOW
    if neg:
        digits = [99 - d for d in digits[:-1]] + [100 - digits[-1]]
        expo = 63 - e
    else:
        expo = 0xC0 + e
    raw = (len(digits) + 1).to_bytes(2, 'little') + bytes([expo] + digits)
    return (raw + bytes(20 - len(raw))).hex()


def exp_of(v):
    return 1 if v == 0 else exponent(abs(v))


def rand_value(rng, lo=-8, hi=8, max_digits=16):
    n = rng.randint(1, max_digits)
    e = rng.randint(lo, hi)
    digits = [rng.randint(0, 99) for _ in range(n)]
    digits[0] = digits[0] or 1
    digits[-1] = digits[-1] or 7
    m = sum(Fraction(d) * Fraction(100) ** (e - 1 - i) for i, d in enumerate(digits))
    return -m if rng.random() < 0.5 else m


def add(a, b):
    if a == 0:
        return b
    if b == 0:
        return a
    ea, eb = exp_of(a), exp_of(b)
    if ea - eb >= 16:
        return a
    if eb - ea >= 16:
        return b
    q = Fraction(100) ** (max(ea, eb) - 16)
    return cut16(cut(a, q, True) + cut(b, q, True))


def mul(a, b):
    if a == 0 or b == 0:
        return ZERO
    return cut(a * b, Fraction(100) ** (exp_of(a) + exp_of(b) - 16), False)


def div(a, b):
    if b == 0:
        return DIVZERO
    if a == 0:
        return ZERO
    return cut(a / b, Fraction(100) ** (exp_of(a) - exp_of(b) + 1 - 16), False)


def int_digits(v):
    m = abs(v)
    return len(str(trunc(m))) if m >= 1 else 0


def fit(v, p, s):
    if p < 1:
        return PRECISION
    if s < 0:
        return SCALE
    if v == 0:
        return v
    if int_digits(v) > p - s:
        return OVERFLOW
    d = Decimal(v.numerator) / Decimal(v.denominator)
    r = Fraction(d.quantize(Decimal(1).scaleb(-s), rounding=ROUND_HALF_UP))
    if int_digits(r) > p - s:
        return OVERFLOW
    return r


def plain(v):
    """The text of a value without trailing zeros."""
    d = Decimal(v.numerator) / Decimal(v.denominator)
    t = format(d.normalize(), 'f')
    return '0' if t in ('0', '-0') else t


def read_text(t):
    """The number text reader: value of the kept digits, or an error code."""
    s = t.strip()
    neg = s.startswith('-')
    if s[:1] in '+-':
        s = s[1:]
    x = 0
    for mark in 'Ee':
        if mark in s:
            s, ex = s.split(mark, 1)
            x = int(ex)
            break
    ip, _, fp = s.partition('.')
    if x % 2:
        if fp:
            ip, fp = ip + fp[0], fp[1:]
        else:
            ip += '0'
        x -= 1
    q = int(x / 2)
    d = len(ip)
    if d + 2 * q < -128 or d + 2 * q > 126:
        return OVERFLOW
    if d < 32 and d + len(fp) > 32:
        fp = fp[:32 - d]
    elif d >= 32:
        keep = 31 if d % 2 else 32
        q += (d - keep) // 2
        ip, fp = ip[:keep], ''
    m = Fraction(int(ip + fp or '0'), 10 ** len(fp)) * Fraction(100) ** q
    return cut16(-m if neg else m)


def value_text(rng):
    kind = rng.randint(0, 5)
    if kind == 0:
        return plain(rand_value(rng, -4, 6, 8))
    if kind == 1:
        mant = plain(rand_value(rng, -2, 3, 6)).lstrip('-')
        return ('-' if rng.random() < .5 else '') + mant + rng.choice('Ee') + str(rng.randint(-40, 40))
    if kind == 2:
        return rng.choice(['', '-', '+']) + '0' * rng.randint(1, 3) + str(rng.randint(1, 10 ** 9))
    if kind == 3:
        return rng.choice(['', '-']) + str(rng.randint(10 ** 30, 10 ** 41))
    if kind == 4:
        return rng.choice(['', '-']) + '0.' + ''.join(rng.choice('0123456789') for _ in range(rng.randint(25, 40)))
    return rng.choice(['', '-']) + str(rng.randint(1, 9)) + '.' + ''.join(
        rng.choice('0123456789') for _ in range(rng.randint(28, 36)))


def hexof(v):
    return str(v) if isinstance(v, int) else encode(v)


def status_and_result(v):
    if isinstance(v, int):
        return v, ''
    h = encode(v)
    return (h, '') if isinstance(h, int) else (0, h)


def main():
    rng = random.Random(20240611)
    rows = []

    def row(op, a, b, x, y, v):
        st, res = status_and_result(v)
        rows.append('{"%s", "%s", "%s", %d, %d, %d, "%s"},' % (op, a, b, x, y, st, res))

    F = Fraction
    specials = [(F(1, 2), F(1, 2)), (F(99), F(1)), (F(-3, 2), F(-1, 2)), (F(1), F(1, 10 ** 40)),
                (F(1), F(1, 10 ** 30)), (F(1), F(1, 10 ** 31)), (F(3, 2), F(-3, 2)),
                (F(100) ** 62 * 99, F(100) ** 62 * 2), (-F(100) ** 62 * 99, -F(100) ** 62 * 2),
                (F(1, 100 ** 63), -F(99, 100 ** 63)), (F(101, 100 ** 65), -F(1, 100 ** 64)),
                (F(10 ** 31 + 1), F(-1, 100)), (-F(10 ** 32 - 1), F(-1, 10 ** 10))]
    pairs = list(specials)
    for i in range(900):
        a = rand_value(rng, -10, 10)
        eb = exp_of(a) - rng.randint(-18, 18)
        b = rand_value(rng, eb, eb, rng.choice([1, 4, 16]))
        pairs.append((a, b) if rng.random() < .5 else (b, a))
    for a, b in pairs:
        ha, hb = encode(a), encode(b)
        row('add', ha, hb, 0, 0, add(a, b))
        row('sub', ha, hb, 0, 0, add(a, -b))
        c = (a > b) - (a < b)
        rows.append('{"cmp", "%s", "%s", 0, 0, %d, ""},' % (ha, hb, c))

    mpairs = [(F(100) ** 31, F(100) ** 31), (F(100) ** 31 * 99, F(100) ** 31 * 99),
              (F(1, 100 ** 32), F(1, 100 ** 32)), (-F(1, 100 ** 32), F(1, 100 ** 32)),
              (F(100 ** 16 - 1, 100 ** 16), F(100 ** 16 - 1, 100 ** 16))]
    for i in range(500):
        mpairs.append((rand_value(rng, -30, 30), rand_value(rng, -30, 30)))
    for a, b in mpairs:
        row('mul', encode(a), encode(b), 0, 0, mul(a, b))

    dpairs = [(F(1), F(3)), (F(1), ZERO), (ZERO, F(7)), (F(100) ** 60, F(1, 100 ** 5)),
              (F(1, 100 ** 60), F(100) ** 5), (F(2), F(100 ** 16 - 1, 100 ** 16))]
    for i in range(500):
        dpairs.append((rand_value(rng, -30, 30), rand_value(rng, -30, 30)))
    for a, b in dpairs:
        row('div', encode(a), encode(b), 0, 0, div(a, b))

    fits = [(F(12345, 1000), 5, 2), (F(-12345, 1000), 5, 2), (F(999995, 1000), 5, 2),
            (F(1234, 10 ** 6), 5, 2), (F(123), 2, 0), (F(5, 10), 1, 0), (F(-5, 10), 1, 0),
            (F(-1, 1000), 5, 2), (F(15, 10), 0, 0), (F(15, 10), 5, -1), (ZERO, 3, 1),
            (F(995, 100), 2, 1), (F(95, 100), 1, 1), (F(-95, 1000), 3, 2)]
    for i in range(500):
        v = F(rng.randint(-10 ** 12, 10 ** 12), 10 ** rng.randint(0, 14))
        p = rng.randint(1, 32)
        fits.append((v, p, rng.randint(0, p)))
    for v, p, s in fits:
        row('fit', encode(v), '', p, s, fit(v, p, s))

    texts = ['-12.5', '  -12.5  ', '1.5E3', '1.5e-3', '15E1', '12.', '.5', '-', '.', '+7',
             '1' + '0' * 39, '0.' + '3' * 35, '1E200', '1E126', '1E-126', '9' * 32,
             '0.' + '0' * 120 + '1', '1.5E+01', '-1.5e1']
    texts += [value_text(rng) for _ in range(400)]
    for t in texts:
        st, res = status_and_result(read_text(t))
        rows.append('{"from_text", "%s", "", 0, 0, %d, "%s"},' % (t, st, res))
    for i in range(300):
        v = rand_value(rng, -20, 20)
        rows.append('{"to_text", "%s", "", 0, 0, 0, "%s"},' % (encode(v), plain(v)))

    print('// Generated by gen_packdec_cases.py; do not edit.')
    print('// {operation, a, b, precision, scale, status, result}')
    print('\n'.join(rows))


main()
