#!/usr/bin/env python3
"""Checks the resources of HalvornZondUnpacker.exe (or of the compiled resource object) and
the exe's binding of the hash library (import tables read with the toolchain's objdump).

    resources_test.py CHECK FILE [--objdump O] [--manifest M] [--make-icon S]

CHECK is one of: contents, icon, manifest, version, imports, icon-script. Exits 0 when the
check passes, 1 with the reason otherwise."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from resource_file import (RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION, load_resources,
                           parse_version_node)

RUSSIAN = 1049  # LANG_RUSSIAN, SUBLANG_DEFAULT
ICON_BYTES = 40 + 32 * 32 * 4 + 32 * 4  # header, BGRA, AND mask
ASM = "{urn:schemas-microsoft-com:asm.v1}"


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def the_one(resources, rtype, what):
    found = [r for r in resources if r.type == rtype]
    expect(len(found) == 1, f"{len(found)} {what} resources, expected exactly one")
    return found[0]


def check_contents(resources, _args):
    """The resource object holds the icon, the manifest and the version block, nothing else."""
    got = sorted((str(r.type), str(r.name), r.language) for r in resources)
    want = sorted([(str(RT_ICON), "1", RUSSIAN), (str(RT_GROUP_ICON), "MAINICON", RUSSIAN),
                   (str(RT_MANIFEST), "1", RUSSIAN), (str(RT_VERSION), "1", RUSSIAN)])
    expect(got == want, f"resources {got}, expected {want}")


def check_icon_image(data):
    expect(len(data) == ICON_BYTES, f"icon image is {len(data)} bytes, expected {ICON_BYTES}")
    size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data)
    expect((size, width, height, planes, bits, compression) == (40, 32, 64, 1, 32, 0),
           f"icon header {size, width, height, planes, bits, compression}")
    colour = data[40:40 + 4096]
    mask = data[40 + 4096:]
    alphas = colour[3::4]
    expect(any(0 < a < 255 for a in alphas), "the icon uses no partial alpha")
    expect(0 in alphas and 255 in alphas, "the icon has no transparent or no opaque pixel")
    for pixel, alpha in enumerate(alphas):
        masked = (mask[pixel // 8] >> (7 - pixel % 8)) & 1
        expect(masked == (alpha == 0), f"mask bit of pixel {pixel} disagrees with its alpha")


def check_icon(resources, _args):
    """MAINICON, the only icon group: one 32 x 32 image of 32 bits with alpha and mask."""
    group = the_one(resources, RT_GROUP_ICON, "icon group")
    expect(group.name == "MAINICON", f"icon group named {group.name!r}")
    expect(group.language == RUSSIAN, f"icon group language {group.language}")
    expect(len(group.data) == 6 + 14, f"icon group is {len(group.data)} bytes, expected one image")
    reserved, kind, count = struct.unpack_from("<HHH", group.data)
    expect((reserved, kind, count) == (0, 1, 1), f"icon group directory {reserved, kind, count}")
    w, h, colours, _r, planes, bits, nbytes, image_id = struct.unpack_from("<BBBBHHIH",
                                                                           group.data, 6)
    expect((w, h, colours, planes, bits, nbytes) == (32, 32, 0, 1, 32, ICON_BYTES),
           f"icon group entry {w, h, colours, planes, bits, nbytes}")
    images = [r for r in resources if r.type == RT_ICON and r.name == image_id]
    expect(len(images) == 1, f"{len(images)} icon images with id {image_id}")
    expect(images[0].language == RUSSIAN, f"icon image language {images[0].language}")
    check_icon_image(images[0].data)


def expect_attributes(element, want):
    expect(element.attrib == want, f"<{element.tag}> has {element.attrib}, expected {want}")


def only_children(element, tag):
    children = list(element)
    expect([c.tag for c in children] == [ASM + tag],
           f"<{element.tag}> holds {[c.tag for c in children]}, expected only {tag}")
    return children[0]


def check_manifest_xml(text):
    root = ET.fromstring(text)
    expect(root.tag == ASM + "assembly", f"root element {root.tag}")
    expect_attributes(root, {"manifestVersion": "1.0"})
    children = list(root)
    expect([c.tag for c in children] == [ASM + "assemblyIdentity", ASM + "dependency"],
           f"the assembly holds {[c.tag for c in children]}: only the identity and one "
           "dependency are allowed")
    identity, dependency = children
    name = identity.attrib.get("name", "")
    expect(name and not name.startswith("Microsoft."), f"own assembly name {name!r}")
    expect_attributes(identity, {"type": "win32", "name": name, "version": "1.0.0.0",
                                 "processorArchitecture": "*"})
    common = only_children(only_children(dependency, "dependentAssembly"), "assemblyIdentity")
    expect_attributes(common, {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                               "version": "6.0.0.0", "publicKeyToken": "6595b64144ccf1df",
                               "language": "*", "processorArchitecture": "*"})
    for element in root.iter():
        expect(not (element.text or "").strip(), f"<{element.tag}> holds text")


def check_manifest(resources, args):
    """Manifest 1: the committed file byte for byte, and it says exactly what it must."""
    manifest = the_one(resources, RT_MANIFEST, "manifest")
    expect(manifest.name == 1, f"manifest id {manifest.name!r}")
    with open(args.manifest, "rb") as f:
        expect(manifest.data == f.read(), "the embedded manifest differs from " + args.manifest)
    expect(manifest.data.startswith(b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'),
           "the manifest's XML declaration")
    check_manifest_xml(manifest.data)


def check_fixed_info(value):
    fields = struct.unpack("<13I", value)
    names = ["signature", "struc_version", "file_ms", "file_ls", "product_ms", "product_ls",
             "flags_mask", "flags", "os", "type", "subtype", "date_ms", "date_ls"]
    got = dict(zip(names, fields))
    want = {"signature": 0xFEEF04BD, "struc_version": 0x10000, "file_ms": 0, "file_ls": 1,
            "product_ms": 0, "product_ls": 1, "flags_mask": 0x3F, "flags": 0, "os": 4,
            "type": 1, "subtype": 0, "date_ms": 0, "date_ls": 0}
    expect(got == want, f"fixed version info {got}, expected {want}")


def check_version(resources, _args):
    """Version block 1: fixed part, the 041904E3 strings and the translation, nothing more."""
    block = the_one(resources, RT_VERSION, "version")
    expect(block.name == 1 and block.language == RUSSIAN,
           f"version block id {block.name!r}, language {block.language}")
    root, length = parse_version_node(block.data)
    expect(length == len(block.data), "the version block's length disagrees with its size")
    expect(root.key == "VS_VERSION_INFO", f"version root key {root.key!r}")
    check_fixed_info(root.value)
    expect([c.key for c in root.children] == ["StringFileInfo", "VarFileInfo"],
           f"version children {[c.key for c in root.children]}")
    tables = root.child("StringFileInfo").children
    expect([t.key for t in tables] == ["041904E3"], f"string tables {[t.key for t in tables]}")
    strings = {s.key: s.string_value() for s in tables[0].children}
    expect(len(strings) == len(tables[0].children), "a version string key occurs twice")
    company = strings.get("CompanyName", "")
    expect(company.strip() != "", "CompanyName is empty")
    want = {"FileDescription": "Halvorn ZOND Unpacker", "FileVersion": "0.0.0.1",
            "ProductVersion": "1.0.0.0", "CompanyName": company}
    expect(strings == want, f"version strings {strings}, expected {want}")
    translation = root.child("VarFileInfo").child("Translation")
    expect(translation.value == struct.pack("<HH", 0x0419, 0x04E3),
           f"translation {translation.value.hex()}")


def imported_names(objdump_text, dll):
    """The names imported from one DLL, from the import tables that objdump -p prints."""
    names, inside = [], False
    for line in objdump_text.splitlines():
        if "DLL Name:" in line:
            inside = line.split("DLL Name:")[1].strip().lower() == dll.lower()
        elif inside and line.strip():
            parts = line.split()
            if len(parts) >= 3 and all(c in "0123456789abcdef" for c in parts[0].lower()):
                names.append(parts[2])
        elif inside and names:
            inside = False
    return names


def check_imports(_resources, args):
    """The exe binds the hash library through its import table, by its decorated name."""
    text = subprocess.run([args.objdump, "-p", args.file], check=True, capture_output=True,
                          text=True).stdout
    names = imported_names(text, "DulmLib.dll")
    expect("_kerrahash@4" in names, f"imports from DulmLib.dll: {names}")


def check_icon_script(_resources, args):
    """The committed icon is exactly what our drawing script makes."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "icon.ico")
        subprocess.run([sys.executable, args.make_icon, out], check=True)
        with open(out, "rb") as made, open(args.file, "rb") as committed:
            expect(made.read() == committed.read(), f"{args.file} is not what make-icon draws")


CHECKS = {"contents": check_contents, "icon": check_icon, "manifest": check_manifest,
          "version": check_version, "imports": check_imports, "icon-script": check_icon_script}
NEEDS_RESOURCES = {"contents", "icon", "manifest", "version"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=CHECKS)
    parser.add_argument("file")
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--manifest")
    parser.add_argument("--make-icon")
    args = parser.parse_args()
    resources = load_resources(args.file) if args.check in NEEDS_RESOURCES else []
    try:
        CHECKS[args.check](resources, args)
    except AssertionError as failure:
        print(f"FAIL {args.check} {args.file}: {failure}")
        return 1
    print(f"PASS {args.check} {args.file}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
