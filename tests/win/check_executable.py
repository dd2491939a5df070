#!/usr/bin/env python3
"""Checks what the built Tarnwick.exe carries besides code.

Reads the executable with objdump -p and, from Debian's icoutils, wrestool and
icotool: a 32-bit GUI program for subsystem 6.0 that is relocatable,
no-execute compatible and terminal-server aware, imports system DLLs only,
and holds the manifest, the version record and the twelve icon images.

Usage: check_executable.py Tarnwick.exe
Prints one line per check and exits with 1 when any of them fails.
"""

import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SYSTEM_DLLS = {'kernel32.dll', 'user32.dll', 'gdi32.dll', 'shell32.dll', 'msvcrt.dll',
               'advapi32.dll', 'comctl32.dll', 'ole32.dll'}

SUPPORTED_OS = {
    '{e2011457-1546-43c5-a5fe-008deee3d3f0}',  # Vista
    '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}',  # 7
    '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}',  # 8
    '{1f676c76-80e1-4239-95bb-83d0f6d0da78}',  # 8.1
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}',  # 10 and 11
}

ICON_IMAGES = sorted([(size, 8) for size in (16, 24, 32, 48, 64)] +
                     [(size, 32) for size in (16, 24, 32, 48, 64, 128, 256)])

VERSION_STRINGS = {'FileDescription': 'Tarnwick', 'FileVersion': '1.0.0.0',
                   'ProductName': 'Tarnwick', 'ProductVersion': '1.0.0.0'}

failures = []


def check(condition, what):
    print(('ok:   ' if condition else 'FAIL: ') + what)
    if not condition:
        failures.append(what)


def run(*command):
    # A missing resource gives empty output, and the checks on it fail.
    return subprocess.run(command, check=False, capture_output=True).stdout


def resource(executable, *selection):
    return run('wrestool', '-x', '--raw', *selection, executable)


def check_headers(executable):
    headers = run('objdump', '-p', executable).decode()
    field = lambda name: re.search(r'^' + name + r'\s+(\S+)', headers, re.MULTILINE)
    check('file format pei-i386' in headers, 'PE32 for i386')
    subsystem = field('Subsystem')
    check(subsystem is not None and int(subsystem.group(1), 16) == 2, 'Windows GUI subsystem')
    major, minor = field('MajorSubsystemVersion'), field('MinorSubsystemVersion')
    check(major is not None and minor is not None and (major.group(1), minor.group(1)) == ('6', '0'),
          'subsystem version 6.0')
    characteristics = field('DllCharacteristics')
    flags = int(characteristics.group(1), 16) if characteristics else 0
    check(flags & 0x0040 != 0, 'dynamic base (address-space randomisation)')
    check(flags & 0x0100 != 0, 'NX compatible')
    check(flags & 0x8000 != 0, 'terminal-server aware')
    check(re.search(r'^\s*\d+\s+\.reloc\s', run('objdump', '-h', executable).decode(),
                    re.MULTILINE) is not None, 'relocations kept for the dynamic base')
    dlls = {name.lower() for name in re.findall(r'DLL Name: (\S+)', headers)}
    check(dlls <= SYSTEM_DLLS, 'imports system DLLs only: ' + ', '.join(sorted(dlls)))


def check_manifest(executable):
    text = resource(executable, '--type=24', '--name=1').decode('utf-8')
    check(text != '', 'manifest present')
    if not text:
        return
    document = ElementTree.fromstring(text)
    elements = lambda name: [e for e in document.iter() if e.tag.split('}')[-1] == name]
    texts = lambda name: [(e.text or '').strip() for e in elements(name)]
    check(texts('dpiAware') == ['true/pm'], 'manifest: dpiAware true/pm')
    check(texts('dpiAwareness') == ['PerMonitorV2'], 'manifest: dpiAwareness PerMonitorV2')
    common = [e.attrib for e in elements('assemblyIdentity')
              if e.attrib.get('name') == 'Microsoft.Windows.Common-Controls']
    check(common == [{'type': 'win32', 'name': 'Microsoft.Windows.Common-Controls',
                      'version': '6.0.0.0', 'processorArchitecture': '*',
                      'publicKeyToken': '6595b64144ccf1df', 'language': '*'}],
          'manifest: Common Controls 6.0.0.0')
    level = [e.attrib for e in elements('requestedExecutionLevel')]
    check(level == [{'level': 'asInvoker', 'uiAccess': 'false'}],
          'manifest: asInvoker, no UI access')
    systems = {e.attrib.get('Id', '').lower() for e in elements('supportedOS')}
    check(systems == SUPPORTED_OS, 'manifest: Vista, 7, 8, 8.1 and 10')


def version_blocks(data, offset=0, end=None, path=()):
    """Walks the version record's nested blocks, yielding (key path, value)."""
    end = len(data) if end is None else end
    while offset + 6 <= end:
        length, value_length, is_text = struct.unpack_from('<HHH', data, offset)
        if length == 0:
            return
        key_end = offset + 6
        while data[key_end:key_end + 2] != b'\0\0':
            key_end += 2
        key = data[offset + 6:key_end].decode('utf-16-le')
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if is_text else value_length
        value = data[value_at:value_at + value_size]
        if is_text:
            value = value.decode('utf-16-le').rstrip('\0')
        yield path + (key,), value
        children = (value_at + value_size + 3) & ~3
        yield from version_blocks(data, children, offset + length, path + (key,))
        offset = (offset + length + 3) & ~3


def check_version(executable):
    data = resource(executable, '--type=16', '--name=1')
    signature = data.find(struct.pack('<I', 0xFEEF04BD))
    check(signature >= 0, 'version: fixed file information present')
    if signature >= 0:
        (_, _, file_ms, file_ls, product_ms, product_ls, _, flags, os, kind, _) = struct.unpack_from(
            '<11I', data, signature)
        check((file_ms, file_ls) == (0x00010000, 0), 'version: file version 1.0.0.0')
        check((product_ms, product_ls) == (0x00010000, 0), 'version: product version 1.0.0.0')
        check(flags == 0, 'version: no flags')
        check(os == 0x4, 'version: file OS 32-bit Windows')
        check(kind == 0x1, 'version: file type application')
    blocks = dict(version_blocks(data))
    table = ('VS_VERSION_INFO', 'StringFileInfo', '040904E4')
    check(table in blocks or table[:2] + ('040904e4',) in blocks,
          'version: string table 0409, code page 1252')
    for key, value in VERSION_STRINGS.items():
        found = blocks.get(table + (key,), blocks.get(table[:2] + ('040904e4', key)))
        check(found == value, 'version: %s "%s"' % (key, value))
    translation = blocks.get(('VS_VERSION_INFO', 'VarFileInfo', 'Translation'))
    check(translation == struct.pack('<HH', 0x0409, 1252), 'version: translation 0x0409, 1252')


def check_icon(executable):
    with tempfile.NamedTemporaryFile(suffix='.ico') as icon:
        icon.write(run('wrestool', '-x', '--type=14', '--name=MAINICON', executable))
        icon.flush()
        listing = run('icotool', '-l', icon.name).decode()
    images = sorted((int(width), int(depth)) for width, height, depth in re.findall(
        r'--width=(\d+) --height=(\d+) --bit-depth=(\d+)', listing) if width == height)
    check(images == ICON_IMAGES,
          'icon group MAINICON: twelve images ' + ' '.join('%dx%d' % image for image in images))


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: check_executable.py Tarnwick.exe')
    executable = sys.argv[1]
    check_headers(executable)
    check_manifest(executable)
    check_version(executable)
    check_icon(executable)
    print('%d failed' % len(failures) if failures else 'all checks passed')
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
