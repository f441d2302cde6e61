#!/usr/bin/python3
"""Writes vatId.fixture.json: VAT identification numbers per country with the verdict of
Debian's python3-stdnum, the independent reference the check in vatId.ts is compared with.

Run once by hand (tools/install-deps --test installs python3-stdnum); the JSON is committed
and the tests read only the JSON. Per country: the example numbers of stdnum's own
documentation, random numbers of the right shape that stdnum accepts, random ones it
refuses, accepted ones with the last digit changed and accepted ones cut short. The seed
is fixed, so a second run with the same stdnum writes the same file.
"""
import json
import os
import random
import re
import string

import stdnum
from stdnum.eu import vat
from stdnum.exceptions import InvalidChecksum, ValidationError

D = string.digits
U = string.ascii_uppercase


def digits(n):
    return lambda r: ''.join(r.choice(D) for _ in range(n))


def seq(*parts):
    return lambda r: ''.join(p(r) if callable(p) else r.choice(p) for p in parts)


def one_of(*shapes):
    return lambda r: r.choice(shapes)(r)


# The shapes stdnum is asked about, per prefix (the part after the prefix).
SHAPES = {
    'AT': seq('U', digits(8)),
    'BE': seq('01', digits(9)),
    'BG': one_of(digits(9), digits(10)),
    'CY': seq(digits(8), U),
    'CZ': one_of(digits(8), digits(9), digits(10)),
    'DE': seq('123456789', digits(8)),
    'DK': seq('123456789', digits(7)),
    'EE': seq(lambda r: '10', digits(7)),
    'EL': digits(9),
    'ES': one_of(seq(digits(8), U), seq('XYZ', digits(7), U), seq('KLM', digits(7), U),
                 seq('ABCDEFGHJNPQRSUVW', digits(7), D + 'ABCDEFGHIJ')),
    'FI': digits(8),
    'FR': seq(digits(2), digits(9)),
    'HR': digits(11),
    'HU': digits(8),
    'IE': one_of(seq(digits(7), 'ABCDEFGHIJKLMNOPQRSTUVW'), seq(digits(7), 'ABCDEFGHIJKLMNOPQRSTUVW', 'ABCDEFGHI'),
                 seq(D, U + '+*', digits(5), 'ABCDEFGHIJKLMNOPQRSTUVW')),
    'IT': digits(11),
    'LT': one_of(digits(9), digits(12)),
    'LU': digits(8),
    'LV': digits(11),
    'MT': seq('123456789', digits(7)),
    'NL': seq(digits(9), lambda r: 'B', '0123456789', '123456789'),
    'PL': digits(10),
    'PT': seq('123456789', digits(8)),
    'RO': lambda r: r.choice('123456789') + digits(r.randint(1, 9))(r),
    'SE': seq(digits(10), lambda r: '01'),
    'SI': seq('123456789', digits(7)),
    'SK': seq('123456789', digits(9)),
    'XI': one_of(digits(9), digits(12), seq(lambda r: 'GD', digits(3)), seq(lambda r: 'HA', digits(3))),
}


def stdnum_verdict(number):
    try:
        vat.validate(number)
        return 'valid'
    except InvalidChecksum:
        return 'checksum'
    except ValidationError:
        return 'format'


def documented_examples(prefix):
    """Numbers from the doctests of stdnum's module for the country."""
    module = vat._get_cc_module(prefix)
    with open(module.__file__, encoding='utf-8') as f:
        source = f.read()
    found = []
    for m in re.finditer(r">>> (?:validate|is_valid|compact)\('([A-Za-z0-9 .\-+*/]+)'\)", source):
        text = m.group(1)
        compact = re.sub(r'[^A-Za-z0-9+*]', '', text).upper()
        if prefix == 'EL' and compact.startswith('GR'):
            continue
        if not compact.startswith(prefix):
            text = prefix + text
        found.append(text)
    return sorted(set(found))


def main():
    rng = random.Random(20260302)
    rows = []

    def add(prefix, text, source):
        rows.append({'land': prefix, 'eingabe': text, 'stdnum': stdnum_verdict(text), 'quelle': source})

    for prefix, shape in SHAPES.items():
        for text in documented_examples(prefix):
            add(prefix, text, 'beispiel')
        valid, invalid = [], []
        for _ in range(400000):
            number = prefix + shape(rng)
            verdict = stdnum_verdict(number)
            if verdict == 'valid' and len(valid) < 4 and number not in valid:
                valid.append(number)
            elif verdict != 'valid' and len(invalid) < 3:
                invalid.append(number)
            if len(valid) == 4 and len(invalid) == 3:
                break
        for number in valid:
            add(prefix, number, 'zufall')
        for number in invalid:
            add(prefix, number, 'zufall')
        for number in valid[:2]:
            last = number[-1]
            if last.isdigit():
                add(prefix, number[:-1] + str((int(last) + 1) % 10), 'abgewandelt')
            add(prefix, number[:-1], 'gekuerzt')
        # Lower case with blanks, as people type it.
        if valid:
            add(prefix, ' '.join([valid[0][:2].lower(), valid[0][2:5], valid[0][5:]]), 'geschrieben')

    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'vatId.fixture.json'), 'w', encoding='utf-8') as f:
        json.dump({'stdnum': stdnum.__version__, 'faelle': rows}, f, ensure_ascii=False, indent=1)
        f.write('\n')


if __name__ == '__main__':
    main()
