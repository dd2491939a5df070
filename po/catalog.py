#!/usr/bin/env python3
"""The message catalog of tarnwick-merge: its template, its checks and its built-in form.

  catalog.py template SOURCE_DIR POT     writes the template of the messages the
                                         command line's sources mark (xgettext)
  catalog.py check SOURCE_DIR            fails when po/tarnwick-merge.pot is not
                                         that template, or a catalog of po/ lacks
                                         a translation or holds a fuzzy one
  catalog.py source MO LANGUAGE CPP      writes the compiled catalog as C++, for
                                         the programs that carry their texts inside
"""

import glob
import os
import re
import struct
import subprocess
import sys
import tempfile

DOMAIN = 'tarnwick-merge'
KEYWORDS = ['--keyword=Tr', '--keyword=TrPlural:1,2', '--keyword=N_']


def sources(source_dir):
    """The command line's sources, in a fixed order, relative to the source tree."""
    files = glob.glob('app/cli/*.cpp', root_dir=source_dir) + glob.glob('app/cli/*.h',
                                                                         root_dir=source_dir)
    return sorted(files)


def template(source_dir, pot):
    subprocess.run(['xgettext', '--language=C++', '--from-code=UTF-8', '--add-comments=TRANSLATORS',
                    '--package-name=' + DOMAIN, '--sort-by-file', '--add-location=file', '--no-wrap', '-o', pot] +
                   KEYWORDS + sources(source_dir), cwd=source_dir, check=True)


def without_dates(text):
    """A catalog's text without the header lines that change with every run."""
    return re.sub(r'^"(POT-Creation-Date|PO-Revision-Date): .*\n', '', text, flags=re.M)


def check(source_dir):
    po_dir = os.path.join(source_dir, 'po')
    pot = os.path.join(po_dir, DOMAIN + '.pot')
    with tempfile.TemporaryDirectory() as scratch:
        fresh = os.path.join(scratch, DOMAIN + '.pot')
        template(source_dir, os.path.abspath(fresh))
        if without_dates(open(fresh, encoding='utf-8').read()) != without_dates(
                open(pot, encoding='utf-8').read()):
            sys.exit(f'{pot} is not the template of the sources: run '
                     f'po/catalog.py template . po/{DOMAIN}.pot')
    failed = False
    for po in sorted(glob.glob(os.path.join(po_dir, '*.po'))):
        # Every message of the template is in the catalog, and nothing else is.
        missing = subprocess.run(['msgcmp', po, pot], capture_output=True, text=True)
        stats = subprocess.run(['msgfmt', '--check', '--statistics', '-o', os.devnull, po],
                               capture_output=True, text=True)
        counts = stats.stderr.strip()
        if missing.returncode != 0 or stats.returncode != 0 or 'untranslated' in counts or \
                'fuzzy' in counts:
            print(f'{po}: {missing.stderr.strip()} {counts}', file=sys.stderr)
            failed = True
        else:
            print(f'{po}: {counts}')
    sys.exit(1 if failed else 0)


def mo_pairs(mo):
    """Every (msgid, msgstr) of a compiled catalog, the header's (an empty msgid) first."""
    data = open(mo, 'rb').read()
    order = '<' if struct.unpack_from('<I', data)[0] == 0x950412DE else '>'
    _, count, originals, translations = struct.unpack_from(order + '4I', data, 4)
    pairs = []
    for index in range(count):
        length, offset = struct.unpack_from(order + '2I', data, originals + 8 * index)
        msgid = data[offset:offset + length]
        length, offset = struct.unpack_from(order + '2I', data, translations + 8 * index)
        pairs.append((msgid, data[offset:offset + length]))
    return pairs


def c_string(data):
    """Bytes as a C string literal that holds exactly them."""
    out = []
    for byte in data:
        char = chr(byte)
        if char in '"\\':
            out.append('\\' + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append('\\%03o' % byte)
    return '"' + ''.join(out) + '"'


def source(mo, language, cpp):
    pairs = mo_pairs(mo)
    header = dict(line.split(': ', 1) for line in dict(pairs).get(b'', b'').decode().splitlines()
                  if ': ' in line)
    if not re.match(r'nplurals=1;', header.get('Plural-Forms', '').replace(' ', '')):
        sys.exit(f'{mo}: the built-in catalog takes languages of one plural form only')
    entries = []
    for msgid, msgstr in pairs:
        if not msgid:
            continue
        # A plural message is looked up by its singular; its one form is its text.
        entries.append((msgid.split(b'\0')[0], msgstr.split(b'\0')[0]))
    entries.sort()
    lines = ['// Made by po/catalog.py from the compiled catalog; not to be edited.',
             '#include <array>', '', '#include "app/cli/messages.h"', '', 'namespace tarnwick {',
             '', 'namespace {', '',
             f'constexpr std::array<platform::CatalogMessage, {len(entries)}> kMessages{{{{']
    for msgid, msgstr in entries:
        lines.append(f'    {{{c_string(msgid)},\n     {c_string(msgstr)}}},')
    lines += ['}};', '', '}  // namespace', '',
              f'const platform::BuiltInCatalog kBuiltInCatalog{{"{language}", kMessages}};', '',
              '}  // namespace tarnwick', '']
    with open(cpp, 'w', encoding='ascii', newline='\n') as out:
        out.write('\n'.join(lines))


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ''
    if command == 'template' and len(sys.argv) == 4:
        template(sys.argv[2], os.path.abspath(sys.argv[3]))
    elif command == 'check' and len(sys.argv) == 3:
        check(sys.argv[2])
    elif command == 'source' and len(sys.argv) == 5:
        source(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
