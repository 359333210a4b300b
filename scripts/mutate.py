#!/usr/bin/env python3
"""Makes one small change at a time to some of the game's sources, builds what their tests need,
runs those tests and puts the file back. A change that no test notices is a rule that nothing
guards.

Usage: mutate.py [--jobs N] [--list] [FILE[:FROM-TO] ...]

With no file named, it takes every .cpp of src/platform/store/ and the picture and resource loader
of src/hosts/sdl/. FILE:FROM-TO (or FILE:LINE) keeps only the changes on those lines. It works in N
clones of this tree under build-mutate/ (the tree itself is never written), each with its own build/
in the default preset; the clones are kept, so that a later run builds only what changed since.
It prints each change that no test caught as `file:line: change`, then the totals.
"""

import argparse
import fcntl
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_FILES = sorted(str(p.relative_to(ROOT)) for p in ROOT.glob("src/platform/store/*.cpp"))
LOADER = ("image_file", "resource_file", "image_loader", "kept_rows")
DEFAULT_FILES += [f"src/hosts/sdl/{name}.cpp" for name in LOADER]
WINDOW_TEST = r"^Window\."
# Made outside the clones by a change that lets the store through to a device; left there, it would
# fail every later try of the test that looks for it.
LEFT_OUTSIDE = [Path("/dev/null.lock")]


# Every program that a test runs: keysneak-tests brings the store's writer and shim. Each change
# builds them all, so that none of them is left as a change to another folder made it.
TARGETS = ("keysneak-tests", "keysneak-fuzz-png-replay", "keysneak-fuzz-store-text-replay")
# The tests that can notice a change in each folder or file, as ctest's regexes. Every game test
# goes through the loader, as the headless host reads each picture's size and opens each font, so
# most of the loader's changes run them all; only the SDL host decodes and uploads pixels.
SUITES = {
    "src/platform/store/": r"^(FileStoreTest|FourWritersTest|StoppedHolderTest|Progress"
    r"|ReplayHost)\.|^Scene/Pictures\.|^Fuzz\.keysneak-fuzz-store-text\.",
    "src/hosts/sdl/": ".",
}
PIXELS = (
    r"^(ImageLoading|KeptPixels|Png/Kinds|Resources|ResourceFiles|ReplayHost|SoftwareRenderer)\."
    r"|^Scene/Pictures\.|^Fuzz\.keysneak-fuzz-png\."
)
SUITES.update({f"src/hosts/sdl/{name}.cpp": PIXELS for name in ("image_loader", "kept_rows")})


def suite_of(path):
    found = [place for place in SUITES if path.startswith(place)]
    return SUITES[max(found, key=len)] if found else "."


# ---------------------------------------------------------------------------------------------
# Tokens. Comments, blanks and preprocessor lines make none, and a string or a character literal is
# one token, so that nothing within one is ever changed.

@dataclass(frozen=True)
class Token:
    kind: str  # name, number, literal or punct
    text: str
    start: int  # offsets into the file's text
    end: int
    line: int


PUNCTUATORS = sorted(
    "<=> <<= >>= ->* ... :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= .* ##".split()
    + list("{}[]()<>;:,.?!~=+-*/%^&|#"),
    key=len,
    reverse=True,
)
RAW_STRING = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(')
STRING = re.compile(r'(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"')
CHAR = re.compile(r"(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*'")
NAME = re.compile(r"[A-Za-z_]\w*")
# A preprocessing number: also the digit separators, suffixes and exponents of a literal.
NUMBER = re.compile(r"\.?\d(?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*")
KEYWORDS = set(
    """alignas alignof and asm auto bool break case catch char char8_t char16_t char32_t class
    co_await co_return co_yield concept const consteval constexpr constinit const_cast continue
    decltype default delete do double dynamic_cast else enum explicit export extern false float for
    friend goto if inline int long mutable namespace new noexcept not nullptr operator or private
    protected public register reinterpret_cast requires return short signed sizeof static
    static_assert static_cast struct switch template this thread_local throw true try typedef typeid
    typename union unsigned using virtual void volatile wchar_t while""".split()
)


def tokenize(text):
    tokens, i, line, line_start = [], 0, 1, True
    while i < len(text):
        c = text[i]
        if c == "\n":
            i, line, line_start = i + 1, line + 1, True
            continue
        if c in " \t\r\f\v" or text.startswith("\\\n", i):
            line += text.startswith("\\\n", i)
            i += 2 if c == "\\" else 1
            continue
        if text.startswith("//", i) or (c == "#" and line_start):
            # To the end of the line, and of the lines that a backslash joins to a directive.
            end = i
            while True:
                end = text.find("\n", end)
                if end < 0 or c != "#" or text[end - 1] != "\\":
                    break
                end += 1
            end = len(text) if end < 0 else end
            line += text.count("\n", i, end)
            i = end
            continue
        if text.startswith("/*", i):
            end = text.index("*/", i + 2) + 2
            line += text.count("\n", i, end)
            i = end
            continue
        line_start = False
        if m := RAW_STRING.match(text, i):
            end = text.index(")" + m.group(1) + '"', m.end()) + len(m.group(1)) + 2
            kind = "literal"
        elif m := STRING.match(text, i) or CHAR.match(text, i):
            end, kind = m.end(), "literal"
        elif m := NAME.match(text, i):
            end, kind = m.end(), "name"
        elif m := NUMBER.match(text, i):
            end, kind = m.end(), "number"
        else:
            punct = next((p for p in PUNCTUATORS if text.startswith(p, i)), None)
            if punct is None:
                raise ValueError(f"line {line}: cannot read {c!r}")
            end, kind = i + len(punct), "punct"
        tokens.append(Token(kind, text[i:end], i, end, line))
        line += text.count("\n", i, end)
        i = end
    return tokens


def matching(tokens):
    """The index of each bracket's partner, for (), [] and {}."""
    pairs, stack = {}, []
    for i, t in enumerate(tokens):
        if t.text in "([{" and t.kind == "punct":
            stack.append(i)
        elif t.text in ")]}" and t.kind == "punct":
            if not stack or tokens[stack[-1]].text + t.text not in ("()", "[]", "{}"):
                raise ValueError(f"line {t.line}: unbalanced {t.text}")
            opening = stack.pop()
            pairs[opening], pairs[i] = i, opening
    if stack:
        raise ValueError(f"line {tokens[stack[-1]].line}: unclosed {tokens[stack[-1]].text}")
    return pairs


# ---------------------------------------------------------------------------------------------
# Braces and statements. A brace opens a function's or a lambda's body, a block of a statement, a
# scope (a namespace, a class) or a braced initializer; only bodies and blocks hold statements.

BODY, BLOCK, SCOPE, INIT = "body", "block", "scope", "init"
CONTROL = {"if", "for", "while", "switch", "catch"}
CLASS_KEYS = {"struct", "class", "union", "enum"}


def statement_start(tokens, pairs, i):
    """The first token of the declaration or statement that holds token i."""
    j = i - 1
    while j >= 0 and tokens[j].text not in (";", "{", "}"):
        if tokens[j].text in (")", "]"):
            j = pairs[j]
        j -= 1
    return j + 1


def brace_kinds(tokens, pairs):
    kinds, open_kinds = {}, []
    for i, t in enumerate(tokens):
        if t.text == "}" and t.kind == "punct":
            open_kinds.pop()
        if t.text != "{" or t.kind != "punct":
            continue
        kinds[i] = kind_of_brace(tokens, pairs, i, open_kinds[-1] if open_kinds else SCOPE)
        open_kinds.append(kinds[i])
    return kinds


def returns_type(head):
    """Whether the words before a brace end in `) -> Type`."""
    if "->" not in head:
        return False
    arrow = len(head) - 1 - head[::-1].index("->")
    typed = all(w in ("::", "<", ">", "*", "&", ",") or w.isidentifier() for w in head[arrow + 1 :])
    return typed and arrow > 0 and head[arrow - 1] in (")", "const", "noexcept", "mutable")


def kind_of_brace(tokens, pairs, i, enclosing):
    prev = tokens[i - 1].text if i else ";"
    if prev in ("else", "do", "try"):
        return BLOCK
    if prev == ")":
        before = tokens[pairs[i - 1] - 1].text if pairs[i - 1] else ""
        return BLOCK if before in CONTROL else BODY
    if prev == "]":
        return BODY  # a lambda without parameters
    start = statement_start(tokens, pairs, i)
    head = [t.text for t in tokens[start:i]]
    if head and head[0] == "namespace" or head[:1] == ["extern"]:
        return SCOPE
    keys = [k for k, word in enumerate(head) if word in CLASS_KEYS]
    if keys:
        # `struct Name : Base {` is a class; `struct stat old{` is a variable.
        rest = [w for w in head[keys[0] + 1 :] if w not in CLASS_KEYS]
        rest = rest[: rest.index(":")] if ":" in rest else rest
        if len([w for w in rest if w != "final"]) <= 1:
            return SCOPE
    if prev in ("const", "noexcept", "override", "final", "mutable", "&", "&&"):
        return BODY  # after a function's qualifiers
    if returns_type(head):
        return BODY
    if prev in (";", "{", "}"):
        return BODY if enclosing == SCOPE and prev == "}" else BLOCK  # `: a_{b} {` of a constructor
    if prev == ":" and head[:1] in (["case"], ["default"]):
        return BLOCK
    return INIT


class Statements:
    """Finds, in every body, the conditions of ifs, the statements that end a run early (return,
    break, continue) and the statements that are only a call."""

    def __init__(self, source, tokens):
        self.source, self.tokens, self.pairs = source, tokens, matching(tokens)
        self.kinds = brace_kinds(tokens, self.pairs)
        self.owner = {}  # a block's opening brace: the loop or switch whose block it is
        self.conditions = []  # (if token, first token of the condition, its closing parenthesis)
        self.jumps = []  # (first token, the `;`)
        self.calls = []  # (first token, the `;`)
        i = 0
        while i < len(tokens):
            if self.kinds.get(i) == BODY:
                self.block(i, body=True)
                i = self.pairs[i]
            i += 1

    def text(self, i):
        return self.tokens[i].text if i < len(self.tokens) else ""

    def lambdas(self, first, last):
        """The bodies within the tokens first..last, such as those of lambdas in an argument."""
        i = first
        while i < last:
            if self.kinds.get(i) == BODY:
                self.block(i, body=True)
                i = self.pairs[i]
            elif self.kinds.get(i) in (SCOPE, BLOCK):  # a class within a statement has bodies too
                self.lambdas(i + 1, self.pairs[i])
                i = self.pairs[i]
            i += 1

    def block(self, open_brace, body):
        close, i = self.pairs[open_brace], open_brace + 1
        while i < close:
            i = self.statement(i, close, top=body)

    def statement(self, i, close, top=False):
        """Reads the statement at token i; returns the index after it."""
        word, pairs = self.text(i), self.pairs
        if word == "{":
            self.block(i, body=False)
            return pairs[i] + 1
        if word == "if":
            j = i + 2 if self.text(i + 1) == "constexpr" else i + 1
            self.condition(i, j)
            k = self.statement(pairs[j] + 1, close)
            return self.statement(k + 1, close) if self.text(k) == "else" else k
        if word in ("for", "while", "switch"):
            j = i + 1
            self.lambdas(j + 1, pairs[j])
            if self.text(pairs[j] + 1) == "{":
                self.owner[pairs[j] + 1] = "switch" if word == "switch" else "loop"
            return self.statement(pairs[j] + 1, close)
        if word == "do":
            if self.text(i + 1) == "{":
                self.owner[i + 1] = "loop"
            k = self.statement(i + 1, close)  # then `while (...);`
            return pairs[k + 1] + 2
        if word == "try":
            k = self.statement(i + 1, close)
            while self.text(k) == "catch":
                k = self.statement(pairs[k + 1] + 1, close)
            return k
        if word in ("case", "default") or (
            self.tokens[i].kind == "name" and word not in KEYWORDS and self.text(i + 1) == ":"
        ):
            while self.text(i) != ":":  # a label, then the statement it labels
                i = pairs.get(i, i) + 1
            return i + 1
        end = i
        while end < close and self.text(end) != ";":
            if end in pairs:
                self.lambdas(end, pairs[end] + 1)
                end = pairs[end]
            end += 1
        if end == close:
            return close  # no statement, but an initializer's items, say
        self.simple(i, end, top, close)
        return end + 1

    def condition(self, if_token, open_paren):
        close = self.pairs[open_paren]
        self.lambdas(open_paren + 1, close)
        first, i = open_paren + 1, open_paren + 1
        while i < close:  # past an init-statement
            if self.text(i) == ";":
                first = i + 1
            i = self.pairs.get(i, i) + 1
        if first < close:
            self.conditions.append((if_token, first, close))

    def simple(self, first, end, top, close):
        word = self.text(first)
        if word == "return" and not (top and end + 1 == close):  # but a body's last
            self.jumps.append((first, end))
        elif word in ("break", "continue"):
            # Not where it changes nothing: the last of a switch's case, the last of a loop's block.
            after = end + 1
            wanted = "switch" if word == "break" else "loop"
            if not (self.text(after) == "}" and self.owner.get(self.pairs[after]) == wanted):
                self.jumps.append((first, end))
        elif self.is_call(first, end):
            self.calls.append((first, end))

    def is_call(self, first, end):
        """Whether tokens first..end (the `;`) are a name, maybe reached through `::`, `.`, `->`,
        template arguments and subscripts, that is called: not a declaration, nor an assignment."""
        i = first + (self.text(first) == "::")
        name = self.tokens[i]
        if name.kind != "name" or (name.text in KEYWORDS and name.text != "this"):
            return False
        if name.text in ("assert", "static_assert"):  # nothing at run time in this build
            return False
        i, last = i + 1, "name"
        while i < end:
            word = self.text(i)
            if word in ("::", ".", "->") and self.tokens[i + 1].kind == "name":
                i, last = i + 2, "name"
            elif word in ("(", "["):
                i, last = self.pairs[i] + 1, word
            elif word == "<" and not stands_apart(self.source, self.tokens[i]):
                depth = 0
                while True:  # to its closing `>`
                    depth += {"<": 1, ">": -1, ">>": -2}.get(self.text(i), 0)
                    i = self.pairs.get(i, i) + 1
                    if depth <= 0 or i >= end:
                        break
                last = "<"
            else:
                return False
        return last == "("


# ---------------------------------------------------------------------------------------------
# Changes.

@dataclass(frozen=True)
class Change:
    path: str  # from the tree's root
    line: int
    start: int  # what is replaced, as offsets into the file's text
    end: int
    text: str
    what: str  # described plainly

    def apply(self, source):
        return source[: self.start] + self.text + source[self.end :]

    def __str__(self):
        return f"{self.path}:{self.line}: {self.what}"


def stands_apart(source, token):
    """Whether the token has blanks on both sides, as the formatting writes every binary operator.
    So `a < b` is a comparison, and `std::vector<int>`, `T&& value` and `template <int N>` are not.
    """
    before, after = source[token.start - 1 : token.start], source[token.end : token.end + 1]
    return before.isspace() and after.isspace()

FLIPS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==", "&&": "||", "||": "&&"}
# Its digits, in any base, and its suffix: of a type, or of a unit such as `ms`.
INTEGER = re.compile(
    r"(0[xX][0-9a-fA-F']+|0[bB][01']+|0[0-7']*|[1-9][0-9']*)([uUlLzZ]*|_?[a-zA-Z]\w*)$"
)


def excerpt(source, first, last, width=60):
    text = " ".join(source[first.start : last.end].split())
    return text if len(text) <= width else text[: width - 1] + "…"


def changed_line(source, token, text, width=72):
    """The line of code that holds the token, as the change leaves it, cut around it if long."""
    start = source.rfind("\n", 0, token.start) + 1
    end = source.find("\n", token.end)
    before = " ".join(source[start : token.start].split())
    after = " ".join(source[token.end : end if end >= 0 else len(source)].split())
    gap_before = " " if source[token.start - 1 : token.start].isspace() and before else ""
    gap_after = " " if source[token.end : token.end + 1].isspace() and after else ""
    room = max(10, (width - len(text)) // 2)
    if len(before) > room:
        before = "…" + before[-room:]
    if len(after) > room:
        after = after[:room] + "…"
    return before + gap_before + text + gap_after + after


def integer_changes(token):
    """The token's value times ten and divided by ten, and one more and one less where it is below
    ten, each written in the token's own base and with its suffix (so `500ms` gives `5000ms`)."""
    m = INTEGER.match(token.text)
    if not m or re.match(r"[eEpP][0-9+-]", m.group(2)):  # a floating constant
        return []
    digits, suffix = m.group(1).replace("'", ""), m.group(2)
    prefix = digits[:2] if digits[:2].lower() in ("0x", "0b") else digits[:1] if digits[1:] else ""
    prefix = "" if prefix.isdigit() and prefix != "0" else prefix
    base = {"0x": 16, "0b": 2, "0": 8, "": 10}[prefix.lower()]
    value = int(digits[len(prefix) :] or "0", base)
    values = [value * 10, value // 10] + ([value + 1, value - 1] if value < 10 else [])

    def written(v):
        if v < 0:
            return f"(-{written(-v)})"
        return prefix + {16: f"{v:x}", 2: f"{v:b}", 8: f"{v:o}", 10: str(v)}[base] + suffix

    seen, texts = {token.text}, []
    for v in values:
        if written(v) not in seen:
            seen.add(written(v))
            texts.append(written(v))
    return texts


def changes_of(path, source):
    tokens = tokenize(source)
    found = Statements(source, tokens)
    changes = []

    def add(first, last, text, what, line=None):
        start, end = tokens[first].start, tokens[last].end
        changes.append(Change(path, line or tokens[first].line, start, end, text, what))

    for i, t in enumerate(tokens):
        before = tokens[i - 1].text if i else ""
        if t.kind == "punct" and t.text in FLIPS and before not in ("operator", "template"):
            # `<`, `>`, `&&` stand apart only as operators; the others are always.
            if t.text in ("<", ">", "&&", "||") and not stands_apart(source, t):
                continue
            if t.text == "&&" and tokens[i + 1].text in ("{", ";", "="):  # `f() && {` qualifies
                continue
            flipped = FLIPS[t.text]
            add(i, i, flipped, f'{t.text} -> {flipped}: {changed_line(source, t, flipped)}')
        elif t.kind == "punct" and t.text == "!" and before != "operator":
            add(i, i, "", f"dropped !: {changed_line(source, t, '')}")
        elif t.kind == "number":
            for text in integer_changes(t):
                add(i, i, text, f"{t.text} -> {text}: {changed_line(source, t, text)}")
    for if_token, first, close in found.conditions:
        condition = excerpt(source, tokens[first], tokens[close - 1])
        # A condition that declares keeps its declaration, and is then followed by the constant.
        declares, k = False, first
        while k < close:
            declares |= tokens[k].text == "="
            k = found.pairs.get(k, k) + 1
        line, at = tokens[if_token].line, tokens[close].start
        for value in ("true", "false"):
            what = f"if ({condition}) -> always {value}"
            if declares:
                changes.append(Change(path, line, at, at, f"; {value}", what))
            elif condition not in ("true", "false"):
                add(first, close - 1, value, what, line)
    for first, end in found.jumps:
        statement = excerpt(source, tokens[first], tokens[end])
        add(first, end, "{}", f"removed {tokens[first].text}: {statement}")
    for first, end in found.calls:
        add(first, end, "{}", f"removed call: {excerpt(source, tokens[first], tokens[end])}")
    changes.sort(key=lambda c: (c.start, c.end))
    return changes


# ---------------------------------------------------------------------------------------------
# Running commands. Each runs in a process group of its own, so that a test's stopped or hanging
# children go with it, and Ctrl-C reaches only this script, which then ends them.

RUNNING = set()
RUNNING_LOCK = threading.Lock()
STOP = threading.Event()
ENV = {k: v for k, v in os.environ.items() if k != "CI"}  # CI makes warnings errors
ENV["GTEST_COLOR"] = "no"


def run(command, cwd, timeout=None, lock=None):
    """Returns (exit code, output); the code is None where the command outlasted its timeout. The
    command holds the lock too, so that what it leaves running keeps its clone from another run."""
    if STOP.is_set():
        raise KeyboardInterrupt
    process = subprocess.Popen(
        command, cwd=cwd, env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT, text=True, errors="replace", start_new_session=True,
        pass_fds=(lock,) if lock is not None else (),
    )
    with RUNNING_LOCK:
        RUNNING.add(process)
    try:
        output, _ = process.communicate(timeout=timeout)
        code = process.returncode
    except subprocess.TimeoutExpired:
        end_group(process)
        output, _ = process.communicate()
        code = None
    finally:
        end_group(process)  # what it left behind
        with RUNNING_LOCK:
            RUNNING.discard(process)
    if STOP.is_set():
        raise KeyboardInterrupt
    return code, output


def end_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def end_all():
    STOP.set()
    with RUNNING_LOCK:
        for process in list(RUNNING):
            end_group(process)


def git(*arguments, cwd=ROOT):
    code, output = run(["git", *arguments], cwd)
    if code != 0:
        raise RuntimeError(f"git {' '.join(arguments)} in {cwd}: {output.strip()}")
    return output


# ---------------------------------------------------------------------------------------------
# Clones.

class Clone:
    def __init__(self, root, options):
        self.root, self.options = Path(root), options
        self.build = self.root / "build"
        self.originals = {}  # the kept copy of each file that is changed here
        self.lock = None  # held while this run uses the clone
        self.writing = threading.Lock()  # its worker and, on a stop, the main thread
        self.done = threading.Event()  # its worker has ended and put everything back
        self.outside_before = {left for left in LEFT_OUTSIDE if left.exists()}

    def prepare(self, paths, suites, log):
        """Makes the clone hold what the tree holds, then builds it and runs each suite once."""
        self.root.parent.mkdir(parents=True, exist_ok=True)
        lock_file = self.root.with_name(self.root.name + ".lock")
        self.lock = os.open(lock_file, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC)
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            log(f"{self.root.name}: waiting for another run, or for what a killed one left running")
            while not STOP.is_set():
                try:
                    fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                    break
                except BlockingIOError:
                    time.sleep(0.5)
            else:
                raise KeyboardInterrupt
        if not (self.root / ".git").exists():
            self.root.parent.mkdir(parents=True, exist_ok=True)
            git("clone", "-q", "--no-checkout", str(ROOT), str(self.root))
        git("fetch", "-q", str(ROOT), "HEAD", cwd=self.root)
        git("checkout", "-q", "-f", "--detach", "FETCH_HEAD", cwd=self.root)
        git("clean", "-q", "-fd", cwd=self.root)
        changed = git("diff", "HEAD", "--name-only", "--no-renames", "-z").split("\0")
        changed += git("ls-files", "--others", "--exclude-standard", "-z").split("\0")
        for name in filter(None, changed):
            mine, theirs = ROOT / name, self.root / name
            if mine.is_file():
                theirs.parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(mine, theirs)
            elif theirs.exists():
                theirs.unlink()
        for path in paths:
            self.originals[path] = (ROOT / path).read_bytes()
            if (self.root / path).read_bytes() != self.originals[path]:
                raise RuntimeError(f"{self.root}: {path} differs from the tree's")
        if not (self.build / "build.ninja").exists():
            command = ["cmake", "--preset", "default", "--log-level=WARNING"]
            code, output = run(command, self.root, lock=self.lock)
            if code != 0:
                raise RuntimeError(f"cannot configure {self.root}:\n{output}")
        started = time.monotonic()
        code, output = self.make(parallel=self.options.build_jobs)
        if code != 0:
            raise RuntimeError(f"cannot build {self.root}:\n{output[-3000:]}")
        log(f"{self.root.name}: built in {time.monotonic() - started:.0f} s")
        for tests in suites:
            outcome, _ = self.test(tests)
            if outcome != "survived":
                command = " ".join(self.test_command(tests))
                raise RuntimeError(f"the tests fail before any change ({outcome}); see {command}")

    def make(self, parallel=None):
        targets = self.options.targets or TARGETS
        command = ["cmake", "--build", str(self.build), "--target", *targets]
        if parallel:
            command += ["--parallel", str(parallel)]
        return run(command, self.root, timeout=self.options.build_timeout, lock=self.lock)

    def test_command(self, tests):
        options = self.options
        return ["ctest", "--test-dir", str(self.build), "-R", tests,
                "-E", WINDOW_TEST, "-j", str(options.test_jobs), "--timeout", str(options.timeout),
                "--stop-on-failure", "--no-tests=error"]

    def test(self, tests):
        """(survived, caught or timeout, and what caught it)."""
        command, most = self.test_command(tests), self.options.timeout * 4 + 60
        code, output = run(command, self.root, timeout=most, lock=self.lock)
        for left in LEFT_OUTSIDE:
            if left not in self.outside_before:
                left.unlink(missing_ok=True)
        if code is None:
            return "timeout", "the whole run"
        failed = re.findall(r"^\s*\d+ - (\S+) \((.*)\)$", output, re.M)
        if code == 0:
            return "survived", ""
        if any("Timeout" in why for _, why in failed):
            return "timeout", next(name for name, why in failed if "Timeout" in why)
        return "caught", failed[0][0] if failed else " ".join(output.strip().splitlines()[-1:])

    def write(self, path, data):
        target = self.root / path
        spare = target.with_name("." + target.name + ".mutating")
        with self.writing:
            spare.write_bytes(data)
            os.replace(spare, target)

    def try_change(self, change, source):
        """Builds and tests the tree with the change, then puts the file back whatever happens."""
        try:
            self.write(change.path, change.apply(source).encode())
            started = time.monotonic()
            code, _ = self.make()
            built = time.monotonic()
            if code != 0:
                return "not compiled", "", built - started, 0.0
            outcome, by = self.test(self.options.tests or suite_of(change.path))
            return outcome, by, built - started, time.monotonic() - built
        finally:
            self.write(change.path, self.originals[change.path])

    def restore_all(self):
        """Puts back any file that differs from its kept copy; returns their names."""
        mended = []
        for path, data in self.originals.items():
            if (self.root / path).read_bytes() != data:
                self.write(path, data)
                mended.append(path)
        return mended

    def wait(self):
        # Not Thread.join: a Ctrl-C that lands within it can mark a running thread as ended.
        while not self.done.wait(0.2):
            pass


# ---------------------------------------------------------------------------------------------

def parse_file_argument(argument):
    """FILE, FILE:LINE or FILE:FROM-TO: the file's path from the root, and the lines kept."""
    m = re.fullmatch(r"(.+?):(\d+)(?:-(\d+))?", argument)
    name, lines = argument, None
    if m:
        name, lines = m.group(1), (int(m.group(2)), int(m.group(3) or m.group(2)))
    path = Path(name).resolve()
    if not path.is_file() or not path.is_relative_to(ROOT):
        sys.exit(f"mutate.py: no file {name} in {ROOT}")
    return str(path.relative_to(ROOT)), lines


def options_from(argv):
    cores = os.cpu_count() or 2
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0], formatter_class=argparse.RawDescriptionHelpFormatter
    )
    add = parser.add_argument
    add("files", nargs="*", metavar="FILE[:FROM-TO]", help="by default: " + " ".join(DEFAULT_FILES))
    add("--list", action="store_true", help="print the changes and stop")
    add("--jobs", type=int, default=1, help="clones that try changes at once (1)")
    add("--workdir", type=Path, default=ROOT / "build-mutate", help="where the clones are kept")
    add("--tests", help="ctest's regex for every file, in place of each folder's own")
    add("--targets", nargs="+", help="what to build for each change: all that the tests run")
    add("--timeout", type=int, default=20,
        help="seconds that one test may take (20); a change that outlasts it counts as caught")
    add("--test-jobs", type=int, help="tests that each clone runs at once (cores / jobs, 2 to 8)")
    add("--build-timeout", type=int, default=1800, help="seconds for a build (1800)")
    options = parser.parse_args(argv)
    options.jobs = max(1, options.jobs)
    options.test_jobs = options.test_jobs or max(2, min(8, cores // options.jobs))
    options.build_jobs = max(1, cores // options.jobs)
    return options


def main(argv):
    options = options_from(argv)
    wanted = [parse_file_argument(a) for a in options.files] or [(f, None) for f in DEFAULT_FILES]
    changes, sources = [], {}
    for path, lines in wanted:
        sources[path] = (ROOT / path).read_bytes().decode()
        try:
            found = changes_of(path, sources[path])
        except ValueError as error:
            sys.exit(f"mutate.py: {path}: {error}")
        changes += [c for c in found if not lines or lines[0] <= c.line <= lines[1]]
    if options.list:
        for change in changes:
            print(change)
        for path in sources:
            print(f"{sum(c.path == path for c in changes):5} {path}")
        print(f"{len(changes):5} in all")
        return 0
    if not changes:
        sys.exit("mutate.py: no change to make")

    log_lock = threading.Lock()

    def log(line):
        with log_lock:
            print(line, file=sys.stderr, flush=True)

    started = time.monotonic()
    count = min(options.jobs, len(changes))
    clones = [Clone(options.workdir / f"clone-{n + 1}", options) for n in range(count)]
    suites = [options.tests] if options.tests else sorted({suite_of(c.path) for c in changes})
    work = queue.Queue()
    for change in changes:
        work.put(change)
    results, failures = [], []

    def worker(clone):
        try:
            clone.prepare(list(sources), suites, log)
            while not STOP.is_set():
                try:
                    change = work.get_nowait()
                except queue.Empty:
                    return
                outcome, by, build_time, test_time = clone.try_change(change, sources[change.path])
                with log_lock:
                    results.append((change, outcome, build_time, test_time))
                    count = len(results)
                notes = {"caught": f"caught by {by}", "timeout": f"timed out in {by}"}
                note = notes.get(outcome, outcome)
                log(f"[{count}/{len(changes)} {build_time + test_time:5.1f} s] {note}: {change}")
        except KeyboardInterrupt:
            pass
        except Exception as error:  # the others stop too: a run that judges only some is no figure
            failures.append(f"{clone.root.name}: {error}")
            end_all()
        finally:
            try:
                if clone.originals:
                    for path in clone.restore_all():
                        log(f"{clone.root.name}: put back {path}")
            finally:
                clone.done.set()

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    if signal.getsignal(signal.SIGHUP) != signal.SIG_IGN:  # as under nohup
        signal.signal(signal.SIGHUP, stop)
    threads = [threading.Thread(target=worker, args=(clone,)) for clone in clones]
    interrupted = False
    try:
        for thread in threads:
            thread.start()
        for clone in clones:
            clone.wait()
    except KeyboardInterrupt:
        interrupted = True
        log("mutate.py: stopping; putting the files back")
        end_all()
        while not all(clone.done.is_set() for clone in clones):
            try:  # a second Ctrl-C does not leave a file changed either
                for clone in clones:
                    clone.wait()
            except KeyboardInterrupt:
                end_all()
    for clone in clones:  # whatever happened above
        if clone.originals:
            for path in clone.restore_all():
                log(f"{clone.root.name}: put back {path}")
    report(results, sources, time.monotonic() - started)
    for failure in failures:
        print(f"mutate.py: {failure}", file=sys.stderr)
    return 130 if interrupted else 1 if failures else 0


def report(results, sources, seconds):
    results.sort(key=lambda r: (r[0].path, r[0].start, r[0].end, r[0].text))
    survivors = [change for change, outcome, _, _ in results if outcome == "survived"]
    print(f"\n{len(survivors)} changes that no test caught:")
    for change in survivors:
        print(change)
    kinds = ("caught", "timeout", "not compiled", "survived")
    print(f"\n{'file':44} {'made':>5} {'caught':>6} {'timed out':>9} {'not compiled':>12}", end="")
    print(f" {'survived':>8}")
    for path in list(sources) + ["all"]:
        mine = [outcome for change, outcome, _, _ in results if path in ("all", change.path)]
        counts = [mine.count(kind) for kind in kinds]
        print(f"{path:44} {len(mine):5} {counts[0]:6} {counts[1]:9} {counts[2]:12} {counts[3]:8}")
    built = [r for r in results if r[1] != "not compiled"]
    if built:
        build_time = sum(r[2] for r in built) / len(built)
        test_time = sum(r[3] for r in built) / len(built)
        print(f"\nA change that compiled took {build_time:.1f} s to build and {test_time:.1f} s"
              " to test, on average.")
    print(f"The run took {seconds / 60:.1f} minutes.")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
