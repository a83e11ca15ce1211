"""Reads values of Rizovo's settings file (QSettings' INI format) the way the tests need them: the JSON
documents stored as byte arrays, e.g. KeyBindingStore.bindings="@ByteArray({\"3\":...})"."""

import json


def _unquote(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        text = text[1:-1]
    out = []
    index = 0
    while index < len(text):
        char = text[index]
        if char == "\\" and index + 1 < len(text):
            index += 1
            char = {"n": "\n", "t": "\t", "r": "\r"}.get(text[index], text[index])
        out.append(char)
        index += 1
    return "".join(out)


def raw_value(path, key):
    """The stored text of `key` in the [General] section, unquoted; None when it is not there."""
    section = None
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.rstrip("\n")
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
                continue
            if section != "General" or "=" not in line:
                continue
            name, _, value = line.partition("=")
            if name.strip() == key:
                return _unquote(value)
    return None


def json_value(path, key):
    """The JSON document stored under `key` (as a byte array or as plain text); None when absent."""
    value = raw_value(path, key)
    if value is None:
        return None
    if value.startswith("@ByteArray(") and value.endswith(")"):
        value = value[len("@ByteArray("):-1]
    return json.loads(value)
