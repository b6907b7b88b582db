#!/usr/bin/env python3
"""Checks Qor::format against python's decimal (floats, half away from zero) and '%' (integers).

Floats: random doubles with decimal exponents -25..25 under %e, %f and %g with precisions 0-15.
Cases whose rounding digit lies within 1e-3 of a tie, or that ask for more than 16 significant
digits, are skipped: there the extended-precision arithmetic may rightly differ from exact decimals.
"""
import random
import subprocess
import sys
from decimal import Decimal, ROUND_HALF_UP, getcontext

getcontext().prec = 200
driver = sys.argv[1]
rng = random.Random(20261214)
N_DOUBLES = 100_000


def random_double():
    mantissa = rng.getrandbits(53) | (1 << 52)
    x = float(Decimal(mantissa) / (1 << 52) * Decimal(10) ** rng.randint(-25, 25))
    return -x if rng.random() < 0.3 else x


def near_tie(d, last_digit_exp):
    frac = (d.scaleb(-last_digit_exp)) % 1
    return abs(frac - Decimal("0.5")) < Decimal("0.001")


def expected_float(x, conv, prec):
    """The text, or None to skip."""
    d = abs(Decimal(x))
    sign = "-" if x < 0 else ""
    adj = d.adjusted()
    if conv == "f":
        if max(adj, 0) + 1 + prec > 16 or near_tie(d, -prec):
            return None
        q = d.quantize(Decimal(1).scaleb(-prec), rounding=ROUND_HALF_UP)
        return sign + format(q, "f")
    digits = prec + 1 if conv == "e" else max(prec, 1)
    if digits > 16 or near_tie(d, adj - digits + 1):
        return None
    q = d.scaleb(-adj).quantize(Decimal(1).scaleb(-(digits - 1)), rounding=ROUND_HALF_UP)
    exp = adj
    if q >= 10:
        q = q / 10
        q = q.quantize(Decimal(1).scaleb(-(digits - 1)))
        exp += 1
    if conv == "e":
        return "%s%se%+03d" % (sign, format(q, "f"), exp)
    # %g: the exponent form is chosen on the exponent before rounding, or when rounding lifts it to P.
    if adj < -4 or exp >= digits:
        mant = format(q, "f")
        if "." in mant:
            mant = mant.rstrip("0").rstrip(".")
        return "%s%se%+03d" % (sign, mant, exp)
    text = format(q.scaleb(exp), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return sign + text


def int_cases():
    flag_sets = ["", "0", "-", "+", "#", "0+", "-+", "#0", "#-", "#+", "#0+", "-0", "+#-0"]
    for _ in range(20_000):
        bits = rng.choice([8, 16, 32, 63])
        v = rng.randint(-(1 << bits), 1 << bits)
        conv = rng.choice("duxX")
        flags = rng.choice(flag_sets)
        width = rng.choice(["", "1", "5", "12", "24"])
        if "#" in flags and v == 0:
            v = 1
        yield "%" + flags + width + conv, v


def main():
    lines = []
    expected = []
    skipped = 0
    for _ in range(N_DOUBLES):
        x = random_double()
        for conv in "efg":
            for prec in range(16):
                text = expected_float(x, conv, prec)
                if text is None:
                    skipped += 1
                    continue
                lines.append("%%.%d%s\td\t%s" % (prec, conv, x.hex()))
                expected.append(text)
    n_float = len(lines)
    for fmt, v in int_cases():
        pyfmt = fmt.replace("u", "d")
        lines.append("%s\ti\t%d" % (fmt, v))
        expected.append(pyfmt % v)

    result = subprocess.run([driver], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    actual = result.stdout.split("\n")[:-1]
    failures = [(l, e, a) for l, e, a in zip(lines, expected, actual) if e != a]
    if len(actual) != len(lines):
        print("driver printed %d lines for %d inputs" % (len(actual), len(lines)))
        return 1
    for l, e, a in failures[:20]:
        print("MISMATCH %-30r expected %r got %r" % (l, e, a))
    print("%d float cases (%d skipped), %d integer cases, %d mismatches"
          % (n_float, skipped, len(lines) - n_float, len(failures)))
    return 1 if failures else 0


sys.exit(main())
