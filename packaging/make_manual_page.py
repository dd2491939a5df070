#!/usr/bin/env python3
"""Makes a manual page of tarnwick-merge from its template and the option table.

The template's line "%OPTIONS%" becomes one tagged paragraph per row of the
option table (app/cli/option_table.h): the spelling as the tag, the manual
text as the paragraph. With a compiled catalog (.mo), each manual text is
its translation. Every character beyond ASCII is then written as \\[uXXXX],
so that any roff reads the page, and a wide character (CJK) is followed by a
break point, since roff breaks lines only at blanks, which Chinese text has
none of.

usage: make_manual_page.py TABLE TEMPLATE OUTPUT [CATALOG.mo]
"""

import gettext
import re
import sys
import unicodedata


def string_literal(source, at):
    """The value of the C string literal starting at source[at], and the index after it."""
    escapes = {'n': '\n', 't': '\t', '"': '"', '\\': '\\', "'": "'"}
    value = []
    at += 1
    while source[at] != '"':
        if source[at] == '\\':
            value.append(escapes[source[at + 1]])
            at += 2
        else:
            value.append(source[at])
            at += 1
    return ''.join(value), at + 1


def option_rows(table):
    """The (spelling, help, manual) of each OptionRow{...} of the table, in order."""
    source = open(table, encoding='utf-8').read()
    body = source[source.index('kOptionTable{'):]
    rows = []
    for start in [m.end() for m in re.finditer(r'OptionRow\{', body)]:
        fields, current, at, depth = [], [], start, 0
        while True:
            char = body[at]
            if char == '"':
                text, at = string_literal(body, at)
                current.append(text)
                continue
            if char == '(':
                depth += 1
            elif char == ')':
                depth -= 1
            elif char in ',}' and depth == 0:
                fields.append(''.join(current))
                current = []
                if char == '}':
                    break
            at += 1
        if len(fields) != 3:
            sys.exit(f'{table}: a row of {len(fields)} fields, not 3: {fields}')
        rows.append(tuple(fields))
    if not rows:
        sys.exit(f'{table}: no OptionRow')
    return rows


def escape(text):
    """Plain text for roff: backslashes and minus signs escaped, quotes typeset."""
    text = text.replace('\\', '\\e').replace('-', '\\-').replace("'", '\\(aq')
    return re.sub(r'"([^"]*)"', r'\\(lq\1\\(rq', text)


# The usage's own operand, which no option spells.
OPERANDS = {'FILE'}


def arguments(rows):
    """Every argument name: the operand and the spellings' words in capitals."""
    spelled = {word for spelling, _, _ in rows for word in re.findall(r'\b[A-Z]{2,}\b', spelling)}
    return OPERANDS | spelled


def roff_text(text, names):
    """A manual text as roff: `code` bold, argument names italic, one sentence a line."""
    pieces = []
    for index, piece in enumerate(text.split('`')):
        if index % 2 == 1:
            # Typed as it stands, so never hyphenated.
            pieces.append('\\fB\\%' + escape(piece) + '\\fR')
            continue
        piece = escape(piece)
        for name in names:
            piece = re.sub(r'\b' + name + r'\b', '\\\\fI' + name.lower() + '\\\\fR', piece)
        pieces.append(piece)
    lines = re.sub(r'([.;:]) +', r'\1\n', ''.join(pieces)).split('\n')
    return '\n'.join('\\&' + line if line.startswith(('.', "'")) else line for line in lines)


def roff_tag(spelling):
    """A spelling as the tag of its paragraph: arguments italic, the rest bold."""
    parts = []
    for part in re.split(r'(, | |[A-Z]{2,})', spelling):
        if part in (', ', ' ', ''):
            parts.append(part)
        elif re.fullmatch(r'[A-Z]{2,}', part):
            parts.append('\\fI' + part.lower() + '\\fR')
        else:
            parts.append('\\fB' + escape(part) + '\\fR')
    return ''.join(parts)


def wide(char):
    return unicodedata.east_asian_width(char) in 'WF'


def ascii_roff(page):
    """Every character beyond ASCII as \\[uXXXX]; a wide one followed by a break point.

    Text lines that meet between two wide characters are joined without the
    blank that roff puts between input lines, as Chinese text has none.
    """
    out = []
    lines = page.split('\n')
    for number, line in enumerate(lines):
        following = lines[number + 1] if number + 1 < len(lines) else ''
        joined = (line and not line.startswith(('.', "'")) and wide(line[-1]) and following and
                  wide(following[0]))
        chars = []
        for index, char in enumerate(line):
            if ord(char) < 0x80:
                chars.append(char)
                continue
            chars.append('\\[u%04X]' % ord(char))
            if wide(char) and index + 1 < len(line):
                chars.append('\\:')
        out.append(''.join(chars) + ('\\c' if joined else ''))
    return '\n'.join(out)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    table, template, output = sys.argv[1:4]
    translate = lambda message: message
    if len(sys.argv) == 5:
        with open(sys.argv[4], 'rb') as catalog:
            translate = gettext.GNUTranslations(catalog).gettext
    rows = option_rows(table)
    names = arguments(rows)
    options = []
    for spelling, _, manual in rows:
        options.append('.TP\n' + roff_tag(spelling) + '\n' + roff_text(translate(manual), names))
    page = open(template, encoding='utf-8').read()
    if page.count('%OPTIONS%\n') != 1:
        sys.exit(f'{template}: not one line "%OPTIONS%"')
    page = page.replace('%OPTIONS%\n', '\n'.join(options) + '\n')
    with open(output, 'w', encoding='ascii', newline='\n') as out:
        out.write(ascii_roff(page))


if __name__ == '__main__':
    main()
