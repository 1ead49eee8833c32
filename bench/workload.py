"""Generates the benchmark's input trees: the mixed tree (about half text-like, compressible
files and half random, incompressible ones, a few of them large), the single 1 GiB files of
the memory runs, the tree of small files whose names the name base holds, and the extension
of a packed name list to the full name base. Every tree is made from a seeded generator, so a
run's sizes and names are the same each time; the random bytes themselves need not be."""

import os
import random

MIB = 1 << 20
GIB = 1 << 30
_CHUNK = MIB

_FOLDERS = ["textures", "sounds", "models", "scripts", "maps", "ui", "fonts", "shaders",
            "music", "video", "locale", "data"]
_SUBFOLDERS = [["common", "hd", "lod0", "lod1", "en", "de", "fx", "env"], ["a", "b", "c", "d"]]
_TEXT_EXT = [".txt", ".lua", ".xml", ".cfg", ".mdl", ".ini", ".json", ".shader"]
_BINARY_EXT = [".ogg", ".dds", ".png", ".bnk", ".bik", ".wav", ".bin", ".pak"]


class WindowSource:
    """Bytes cut from a base of a few MiB: windows of it at random places, so a large tree
    costs no more to make than its base."""

    def __init__(self, rng, base):
        self.base = base
        self.rng = rng

    def chunks(self, size):
        """Yields `size` bytes in pieces: windows of the base at random places."""
        left = size
        while left > 0:
            n = min(left, self.rng.randint(4096, 65536))
            at = self.rng.randrange(0, len(self.base) - n)
            yield self.base[at:at + n]
            left -= n


class TextSource(WindowSource):
    """Text-like bytes: lines of words drawn with a skewed frequency, which zlib packs to
    roughly a third, the way game scripts and configuration do."""

    def __init__(self, rng, size=8 * MIB):
        letters = "abcdefghijklmnopqrstuvwxyz_"
        words = ["".join(rng.choice(letters) for _ in range(rng.randint(2, 10)))
                 for _ in range(4096)]
        weights = [1.0 / (i + 1) for i in range(len(words))]
        parts, n = [], 0
        while n < size:
            line = " ".join(rng.choices(words, weights, k=rng.randint(3, 12)))
            line += " = %d\n" % rng.randint(0, 99999)
            parts.append(line)
            n += len(line)
        super().__init__(rng, "".join(parts).encode())


class CodeSource(WindowSource):
    """Binary bytes shaped like machine code and packed game data: short byte strings from a
    vocabulary of 2,048 drawn with a skewed frequency, with random words between them. zlib
    packs it to about half, as it does real executables, so such files are deflated, not
    stored."""

    def __init__(self, rng, size=8 * MIB):
        vocabulary = [rng.randbytes(rng.randint(1, 7)) for _ in range(2048)]
        weights = [1.0 / (i + 1) for i in range(len(vocabulary))]
        parts, n = [], 0
        while n < size:
            piece = b"".join(rng.choices(vocabulary, weights, k=64))
            piece += rng.randbytes(rng.choice([0, 0, 4, 8]))
            parts.append(piece)
            n += len(piece)
        super().__init__(rng, b"".join(parts))


def random_chunks(size):
    left = size
    while left > 0:
        n = min(left, _CHUNK)
        yield os.urandom(n)
        left -= n


def write_file(path, chunks):
    with open(path, "wb") as f:
        for piece in chunks:
            f.write(piece)


def mixed_sizes(rng, count, total, large):
    """`count` sizes summing to about `total`: `large` of them between 52 and 80 MiB (or a
    share of the total when that is small), the rest log-uniform from 64 bytes to 512 KiB and
    scaled so that the sum reaches the total."""
    big = [rng.randint(52 * MIB, 80 * MIB) for _ in range(large)]
    if sum(big) > total // 2:
        big = [max(1, total // (2 * max(large, 1))) for _ in range(large)]
    small = [int(64 * (8192 ** rng.random())) for _ in range(count - large)]
    factor = max(1.0, (total - sum(big)) / max(sum(small), 1))
    return big + [max(1, int(s * factor)) for s in small]


def unique_names(candidates, hashes):
    """Keeps the first name of each hash: the packer refuses two names with one hash."""
    seen, kept = set(), []
    for name, h in zip(candidates, hashes):
        if h not in seen:
            seen.add(h)
            kept.append(name)
    return kept


def mixed_names(rng, count, hash_names):
    """`count` distinct '/'-separated paths (one to three folders deep, a few hundred folders
    in all) with distinct hashes, as (name, compressible) pairs: even places text-like, odd
    places random bytes."""
    names = []
    while len(names) < count:
        fresh = []
        for _ in range(count - len(names) + 64):
            depth = rng.randint(0, 2)
            folders = [rng.choice(_FOLDERS)] + [rng.choice(_SUBFOLDERS[i]) for i in range(depth)]
            fresh.append("/".join(folders) + "/f%06d" % rng.randint(0, 999999))
        candidates = list(dict.fromkeys(names + fresh))
        candidates = [stem + rng.choice(_TEXT_EXT if i % 2 == 0 else _BINARY_EXT)
                      if "." not in stem else stem for i, stem in enumerate(candidates)]
        names = unique_names(candidates, hash_names(candidates))[:count]
    return [(n, os.path.splitext(n)[1] in _TEXT_EXT) for n in names]


def mentions(rng, names, count=2):
    """Lines that name other files of the tree, as game scripts do: quoted, a fifth of them
    with backslashes, a tenth in upper case (what zond names harvest has to find)."""
    lines = []
    for _ in range(count):
        name = rng.choice(names)[0]
        form = rng.random()
        if form < 0.2:
            name = name.replace("/", "\\")
        elif form < 0.3:
            name = name.upper()
        lines.append('ref = "%s"\n' % name)
    return "".join(lines).encode()


def make_mixed_tree(root, rng, count, total, large, hash_names, code=False):
    """Writes the mixed tree; the large files alternate text and binary bytes like the rest.
    The binary half is random bytes (stored by the packer), or with `code` bytes shaped like
    executables (deflated). Every text file starts by naming two other files (what zond names
    harvest has to find). Returns (file count, byte count)."""
    text = TextSource(rng)
    binary = CodeSource(rng).chunks if code else random_chunks
    names = mixed_names(rng, count, hash_names)
    sizes = mixed_sizes(rng, len(names), total, large)
    byte_count = 0
    for (name, compressible), size in zip(names, sizes):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if compressible:
            head = mentions(rng, names)
            write_file(path, [head] + list(text.chunks(max(size - len(head), 0))))
            size = max(size, len(head))
        else:
            write_file(path, binary(size))
        byte_count += size
    return len(names), byte_count


_LANGUAGES = ["", "de", "fr", "es", "it", "ja", "pl", "pt", "ru", "sv", "zh_CN", "cs", "nl",
              "tr", "uk", "ko", "hu", "fi", "da", "id"]
_SECTIONS = ["1", "2", "3", "4", "5", "6", "7", "8", "3pm", "1ssl", "3ssl", "n"]


_DEVICE_NAMES = {"con", "prn", "aux", "nul"}


def manual_names(rng, count):
    """`count` distinct paths shaped like a manual tree: [LANG/]manS/NAME.S.gz, most of them
    in the untranslated sections 1 and 3, the rest spread over about 200 folders."""
    paths = set()
    letters = "abcdefghijklmnopqrstuvwxyz"
    while len(paths) < count:
        language = "" if rng.random() < 0.7 else rng.choice(_LANGUAGES[1:])
        section = rng.choices(_SECTIONS, [30, 8, 35, 2, 6, 1, 4, 8, 10, 2, 6, 1])[0]
        word = "".join(rng.choice(letters) for _ in range(rng.randint(2, 14)))
        if word in _DEVICE_NAMES:
            continue  # the unpacker refuses names of devices
        if rng.random() < 0.3:
            word += "_" + "".join(rng.choice(letters) for _ in range(rng.randint(2, 8)))
        folder = ("%s/man%s" % (language, section)).lstrip("/")
        paths.add("%s/%s.%s.gz" % (folder, word, section))
    return sorted(paths)


def distinct_names(count, hash_names, generate):
    """`count` distinct names with distinct hashes, from generate(n), which makes n more."""
    names = []
    while len(names) < count:
        candidates = list(dict.fromkeys(names + generate(count - len(names) + 64)))
        names = unique_names(candidates, hash_names(candidates))[:count]
    return names


def write_tree(root, names, contents):
    """Writes each name's file below root (each folder made once) with the pieces that
    contents() gives for it, in order. Returns the byte count."""
    made, byte_count = set(), 0
    for name in names:
        path = os.path.join(root, name)
        folder = os.path.dirname(path)
        if folder not in made:
            os.makedirs(folder, exist_ok=True)
            made.add(folder)
        pieces = list(contents())
        write_file(path, pieces)
        byte_count += sum(len(p) for p in pieces)
    return byte_count


def make_manual_tree(root, rng, count, hash_names):
    """A tree like an installed manual: `count` small files (100 bytes to 8 KiB, log-uniform),
    nine in ten of them random bytes as the packed pages are (stored by the packer), the rest
    text. Returns (file count, byte count)."""
    names = distinct_names(count, hash_names, lambda n: manual_names(rng, n))
    text = TextSource(rng, MIB)

    def contents():
        size = int(100 * (82 ** rng.random()))
        return text.chunks(size) if rng.random() < 0.1 else [rng.randbytes(size)]
    return len(names), write_tree(root, names, contents)


def make_single_file(root, name, size, compressible, rng):
    os.makedirs(root, exist_ok=True)
    source = TextSource(rng).chunks(size) if compressible else random_chunks(size)
    write_file(os.path.join(root, name), source)


def name_paths(rng, count, salt):
    """`count` distinct paths shaped like a game's: SALT/region_RR/cell_CC/kind_NNNNNN.ext, in at
    most 1024 folders (each folder costs the file system more than a file)."""
    kinds = ["obj", "tex", "snd", "anim", "fx", "npc", "item", "quest"]
    exts = [".mdl", ".dds", ".ogg", ".anm", ".fx", ".npc", ".itm", ".qst"]
    paths = set()
    while len(paths) < count:
        k = rng.randrange(len(kinds))
        paths.add("%s/region_%02d/cell_%02d/%s_%06d%s" % (
            salt, rng.randint(0, 63), rng.randint(0, 15), kinds[k], rng.randint(0, 999999), exts[k]))
    return sorted(paths)


def make_small_tree(root, rng, count, hash_names):
    """`count` small files (32 bytes to 2 KiB) with distinct names and hashes."""
    names = distinct_names(count, hash_names, lambda n: name_paths(rng, n, "world"))
    write_tree(root, names, lambda: [os.urandom(rng.randint(32, 2048))])
    return len(names)


def write_name_base(path, packed_names, total, rng):
    """The packed names plus generated paths up to `total` lines, shuffled, one per line."""
    lines = set(packed_names)
    extra = name_paths(rng, total - len(lines) + 4096, "assets")
    for p in extra:
        if len(lines) >= total:
            break
        lines.add(p)
    ordered = sorted(lines)
    rng.shuffle(ordered)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(ordered))
        f.write("\n")
    return len(ordered)
