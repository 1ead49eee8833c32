"""Reads compiled Windows resources: the .res format that windres writes, the .rsrc section of
a COFF object (windres -O coff) or of a PE executable, and the tree of a version block.
Names and types are either ordinals (int) or upper-case strings, as the resource compiler
stores them."""
import struct
from dataclasses import dataclass, field

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


@dataclass
class Resource:
    type: object
    name: object
    language: int
    data: bytes


def _align4(offset):
    return (offset + 3) & ~3


def _read_id(buf, offset):
    """A type or name field: 0xFFFF and an ordinal, or a NUL-terminated UTF-16 string."""
    (first,) = struct.unpack_from("<H", buf, offset)
    if first == 0xFFFF:
        (ordinal,) = struct.unpack_from("<H", buf, offset + 2)
        return ordinal, offset + 4
    end = offset
    while struct.unpack_from("<H", buf, end)[0] != 0:
        end += 2
    return buf[offset:end].decode("utf-16-le"), end + 2


def parse_res(buf):
    """All resources of a .res image, in file order, without the empty leading entry."""
    resources = []
    offset = 0
    while offset + 8 <= len(buf):
        data_size, header_size = struct.unpack_from("<II", buf, offset)
        rtype, pos = _read_id(buf, offset + 8)
        name, pos = _read_id(buf, pos)
        pos = _align4(pos)
        _data_version, _flags, language = struct.unpack_from("<IHH", buf, pos)
        data_start = offset + header_size
        if not (data_size == 0 and rtype == 0 and name == 0):
            resources.append(Resource(rtype, name, language, buf[data_start:data_start + data_size]))
        offset = _align4(data_start + data_size)
    return resources


# Every .res image opens with an empty entry: sizes 0 and 32, ordinal type 0 and name 0.
RES_SIGNATURE = bytes.fromhex("0000000020000000ffff0000ffff0000")


def _rsrc_section(image):
    """(virtual address, bytes) of the .rsrc section of a PE image or COFF object; a file
    without one has no resources."""
    coff = struct.unpack_from("<I", image, 0x3C)[0] + 4 if image.startswith(b"MZ") else 0
    if coff and image[coff - 4:coff] != b"PE\0\0":
        raise ValueError("not a PE image")
    sections, optional_size = struct.unpack_from("<2xH12xH", image, coff)
    table = coff + 20 + optional_size
    for n in range(sections):
        name, _vsize, vaddr, raw_size, raw_at = struct.unpack_from("<8sIIII", image, table + 40 * n)
        if name.rstrip(b"\0") == b".rsrc":
            return vaddr, image[raw_at:raw_at + raw_size]
    return 0, b""


def _directory_entries(section, offset):
    named, ids = struct.unpack_from("<12xHH", section, offset)
    for n in range(named + ids):
        name, target = struct.unpack_from("<II", section, offset + 16 + 8 * n)
        if name & 0x80000000:
            at = name & 0x7FFFFFFF
            (length,) = struct.unpack_from("<H", section, at)
            name = section[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        yield name, target


def parse_rsrc(image):
    """All resources of the .rsrc section (type, name, language tree) of a PE image or a COFF
    object. In an object the data addresses are relative to the section (vaddr 0)."""
    vaddr, section = _rsrc_section(image)
    resources = []
    if not section:
        return resources
    for rtype, names in _directory_entries(section, 0):
        for name, languages in _directory_entries(section, names & 0x7FFFFFFF):
            for language, leaf in _directory_entries(section, languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", section, leaf)
                start = rva - vaddr
                resources.append(Resource(rtype, name, language, section[start:start + size]))
    return resources


def load_resources(path):
    """Resources of a .res file, of a COFF object file or of a PE executable."""
    with open(path, "rb") as f:
        image = f.read()
    return parse_res(image) if image.startswith(RES_SIGNATURE) else parse_rsrc(image)


@dataclass
class VersionNode:
    key: str
    text: bool  # wType 1: the value is a string
    value: bytes
    children: list = field(default_factory=list)

    def child(self, key):
        found = [c for c in self.children if c.key == key]
        if len(found) != 1:
            raise AssertionError(f"version block: {len(found)} nodes named {key!r}")
        return found[0]

    def string_value(self):
        """The value of a string node without its one terminating NUL."""
        text = self.value.decode("utf-16-le")
        if not text.endswith("\0") or "\0" in text[:-1]:
            raise AssertionError(f"version string {self.key!r} is not one NUL-terminated text")
        return text[:-1]


def parse_version_node(buf, offset=0):
    """One node of a version block (wLength, wValueLength, wType, key, value, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", buf, offset)
    end = offset + length
    key_end = offset + 6
    while struct.unpack_from("<H", buf, key_end)[0] != 0:
        key_end += 2
    key = buf[offset + 6:key_end].decode("utf-16-le")
    pos = _align4(key_end + 2)
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = buf[pos:min(pos + value_bytes, end)]
    node = VersionNode(key, value_type == 1, value)
    pos = _align4(pos + value_bytes)
    while pos < end:
        child, child_length = parse_version_node(buf, pos)
        node.children.append(child)
        pos = _align4(pos + child_length)
    return node, length
