#!/usr/bin/env python3
"""Writes the typed table code of the application database from tables.list.

Usage: generate_tables.py <tables.list> <out_dir>
Writes <out_dir>/core/database/tables.h and tables.cpp. Every table gets a row
type, a companion with absent/present fields and an insert constructor, and a
descriptor over TableInfo (core/database/table_info.h), plus the list of all
descriptors that AppDatabase holds.
"""

import os
import shlex
import sys

KINDS = {
    "integer": ("std::int64_t", "ColumnKind::integer"),
    "text": ("QString", "ColumnKind::text"),
    "boolean": ("bool", "ColumnKind::boolean"),
    "datetime": ("Instant", "ColumnKind::dateTime"),
}


def camel(snake, upper_first=False):
    parts = snake.split("_")
    out = parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])
    return out[:1].upper() + out[1:] if upper_first else out


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Column:
    def __init__(self, name, kind, null, options):
        if kind not in KINDS:
            raise SystemExit(f"unknown kind {kind} of column {name}")
        self.name = name
        self.kind = kind
        self.nullable = null == "null"
        self.default = options.get("default", "")
        self.constraint = options.get("constraint", "")
        if kind == "boolean":
            # Booleans are INTEGER limited to 0 and 1 by a check on the column.
            check = f'CHECK ("{name}" IN (0, 1))'
            self.constraint = (self.constraint + " " + check).strip()
        self.auto_increment = "AUTOINCREMENT" in self.constraint
        self.field = camel(name)
        base = KINDS[kind][0]
        self.type = f"std::optional<{base}>" if self.nullable else base


class Table:
    def __init__(self, name, row, options):
        self.name = name
        self.row = row
        self.plural = camel(name, True)
        self.descriptor = self.plural + "Table"
        self.companion = self.plural + "Companion"
        self.field = camel(name)
        self.primary = options.get("primary", [[]])[0]
        self.uniques = options.get("unique", [])
        self.columns = []

    def column(self, name):
        return next(c for c in self.columns if c.name == name)

    def sole_integer_key(self, col):
        if col.auto_increment:
            return True
        return self.primary == [col.name] and col.kind == "integer"

    def required(self, col):
        return not col.nullable and not col.default and not self.sole_integer_key(col)

    def insert_required(self):
        return [c for c in self.columns if self.required(c)]

    def insert_optional(self):
        # The surrogate key is never passed; SQLite assigns it.
        return [c for c in self.columns if not self.required(c) and not c.auto_increment]

    def has_rowid_field(self):
        # Tables whose key is not one integer column keep a hidden row id.
        return not any(self.sole_integer_key(c) for c in self.columns)


def parse(path):
    tables = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            words = shlex.split(line)
            head, args = words[0], words[1:]
            positional = [a for a in args if "=" not in a]
            options = {}
            for a in args:
                if "=" in a:
                    key, value = a.split("=", 1)
                    options.setdefault(key, []).append(value)
            if head == "table":
                opts = {k: [v.split(",") for v in vs] for k, vs in options.items()}
                tables.append(Table(positional[0], positional[1], opts))
            elif head == "column":
                opts = {k: vs[0] for k, vs in options.items()}
                tables[-1].columns.append(Column(positional[0], positional[1], positional[2], opts))
            else:
                raise SystemExit(f"{path}:{lineno}: unknown line {head}")
    return tables


def header(tables):
    out = [
        "#pragma once",
        "",
        "// Generated from core/database/codegen/tables.list; do not edit.",
        "",
        '#include "core/database/table_info.h"',
        "",
        "namespace velkaris {",
        "",
    ]
    for t in tables:
        cols = t.columns
        out.append(f"// ---- {t.name}")
        out.append("")
        out.append(f"struct {t.row} {{")
        for c in cols:
            init = {"std::int64_t": " = 0", "bool": " = false"}.get(c.type, "")
            out.append(f"    {c.type} {c.field}{init};")
        out.append("")
        out.append("    // The fields that copyWith replaces; every one absent unless given.")
        out.append("    struct Changes {")
        for c in cols:
            out.append(f"        Value<{c.type}> {c.field};")
        out.append("    };")
        out.append(f"    {t.row} copyWith(const Changes& changes) const;")
        out.append("    ColumnMap toColumns() const;")
        out.append("    nlohmann::ordered_json toJson() const;")
        out.append("    QString toString() const;")
        out.append("    std::size_t hashCode() const;")
        out.append(f"    bool operator==(const {t.row}&) const = default;")
        out.append("};")
        out.append(
            f"inline std::size_t qHash(const {t.row}& row, std::size_t seed = 0) "
            "{ return sqlmap::combine(seed, row.hashCode()); }"
        )
        out.append("")
        out.append(f"struct {t.companion} {{")
        for c in cols:
            out.append(f"    Value<{c.type}> {c.field};")
        if t.has_rowid_field():
            out.append("    Value<std::int64_t> rowid;")
        optional = t.insert_optional()
        params = [f"{c.type} {c.field}" for c in t.insert_required()]
        if optional or t.has_rowid_field():
            out.append("")
            out.append("    // The optional arguments of insert; absent unless given.")
            out.append("    struct InsertOptions {")
            for c in optional:
                out.append(f"        Value<{c.type}> {c.field};")
            if t.has_rowid_field():
                out.append("        Value<std::int64_t> rowid;")
            out.append("    };")
            params.append("const InsertOptions& options = {}")
        out.append(f"    static {t.companion} insert({', '.join(params)});")
        out.append("    ColumnMap toColumns() const;")
        out.append("    QString toString() const;")
        out.append(f"    bool operator==(const {t.companion}&) const = default;")
        out.append("};")
        out.append("")
        out.append(f"class {t.descriptor} : public TableInfo {{")
        out.append("public:")
        out.append(f"    using Row = {t.row};")
        out.append(f"    using Companion = {t.companion};")
        out.append(f"    {t.descriptor}() : TableInfo(spec(), QString()) {{}}")
        out.append("    // The same table under another name; its columns belong to the alias.")
        out.append(f"    {t.descriptor} createAlias(const QString& alias) const {{ return {t.descriptor}(alias); }}")
        out.append(f"    {t.row} map(const SqlRow& row, const QString& tablePrefix = QString()) const;")
        out.append(f"    ValidationResult validateIntegrity(const {t.row}& row, bool isInserting) const {{")
        out.append("        return validateColumns(row.toColumns(), isInserting);")
        out.append("    }")
        out.append(f"    ValidationResult validateIntegrity(const {t.companion}& companion, bool isInserting) const {{")
        out.append("        return validateColumns(companion.toColumns(), isInserting);")
        out.append("    }")
        out.append("    static const TableSpec& spec();")
        out.append("")
        out.append("private:")
        out.append(f"    explicit {t.descriptor}(const QString& alias) : TableInfo(spec(), alias) {{}}")
        out.append("};")
        out.append("")
    out.append("// The sixteen descriptors in schema order.")
    out.append("struct AppDatabaseTables {")
    for t in tables:
        out.append(f"    {t.descriptor} {t.field};")
    out.append("")
    out.append("    std::vector<const TableInfo*> allTables() const {")
    out.append("        return {" + ", ".join("&" + t.field for t in tables) + "};")
    out.append("    }")
    out.append("};")
    out.append("")
    out.append("} // namespace velkaris")
    out.append("")
    return "\n".join(out)


def source(tables):
    out = [
        "// Generated from core/database/codegen/tables.list; do not edit.",
        "",
        '#include "core/database/tables.h"',
        "",
        "namespace velkaris {",
        "",
    ]
    for t in tables:
        cols = t.columns
        r, comp, d = t.row, t.companion, t.descriptor
        # descriptor spec
        out.append(f"const TableSpec& {d}::spec() {{")
        out.append("    static const TableSpec s = [] {")
        out.append("        TableSpec s;")
        out.append(f"        s.name = QStringLiteral({cpp_string(t.name)});")
        for c in cols:
            out.append("        {")
            out.append("            ColumnDef c;")
            out.append(f"            c.name = QStringLiteral({cpp_string(c.name)});")
            out.append(f"            c.fieldName = QStringLiteral({cpp_string(c.field)});")
            out.append(f"            c.kind = {KINDS[c.kind][1]};")
            out.append(f"            c.nullable = {'true' if c.nullable else 'false'};")
            if c.default:
                out.append(f"            c.defaultSql = QStringLiteral({cpp_string(c.default)});")
            if c.auto_increment:
                out.append("            c.autoIncrement = true;")
            if c.constraint:
                out.append(f"            c.constraint = QStringLiteral({cpp_string(c.constraint)});")
            out.append("            s.columns.push_back(c);")
            out.append("        }")
        key = t.primary or [c.name for c in cols if c.auto_increment]
        out.append(
            "        s.primaryKey = {" + ", ".join(f"QStringLiteral({cpp_string(k)})" for k in key) + "};"
        )
        for u in t.uniques:
            out.append(
                "        s.uniqueKeys.push_back({"
                + ", ".join(f"QStringLiteral({cpp_string(k)})" for k in u)
                + "});"
            )
        out.append("        return s;")
        out.append("    }();")
        out.append("    return s;")
        out.append("}")
        out.append("")
        # map
        out.append(f"{r} {d}::map(const SqlRow& row, const QString& tablePrefix) const {{")
        out.append(f"    {r} out;")
        for i, c in enumerate(cols):
            out.append(
                f"    out.{c.field} = sqlmap::read<{c.type}>(readColumn(row, tablePrefix, {i}), "
                f"QStringLiteral({cpp_string(c.name)}));"
            )
        out.append("    return out;")
        out.append("}")
        out.append("")
        # row
        out.append(f"{r} {r}::copyWith(const Changes& changes) const {{")
        out.append(f"    {r} out = *this;")
        for c in cols:
            out.append(f"    sqlmap::applyIfPresent(out.{c.field}, changes.{c.field});")
        out.append("    return out;")
        out.append("}")
        out.append("")
        out.append(f"ColumnMap {r}::toColumns() const {{")
        out.append("    ColumnMap map;")
        for c in cols:
            if c.nullable:
                out.append(
                    f"    if ({c.field}) map.add(QStringLiteral({cpp_string(c.name)}), sqlmap::toSql(*{c.field}));"
                )
            else:
                out.append(f"    map.add(QStringLiteral({cpp_string(c.name)}), sqlmap::toSql({c.field}));")
        out.append("    return map;")
        out.append("}")
        out.append("")
        out.append(f"nlohmann::ordered_json {r}::toJson() const {{")
        out.append("    nlohmann::ordered_json j = nlohmann::ordered_json::object();")
        for c in cols:
            out.append(f'    j["{c.field}"] = sqlmap::json({c.field});')
        out.append("    return j;")
        out.append("}")
        out.append("")
        out.append(f"QString {r}::toString() const {{")
        parts = " + QStringLiteral(\", \") + ".join(
            f"QStringLiteral(\"{c.field}: \") + sqlmap::display({c.field})" for c in cols
        )
        out.append(f"    return QStringLiteral(\"{r}(\") + {parts} + QLatin1Char(')');")
        out.append("}")
        out.append("")
        out.append(f"std::size_t {r}::hashCode() const {{")
        out.append("    std::size_t h = 0;")
        for c in cols:
            out.append(f"    h = sqlmap::combine(h, sqlmap::hashOf({c.field}));")
        out.append("    return h;")
        out.append("}")
        out.append("")
        # companion
        fields = [c.field for c in cols] + (["rowid"] if t.has_rowid_field() else [])
        required = t.insert_required()
        optional = t.insert_optional()
        params = [f"{c.type} {c.field}" for c in required]
        has_options = bool(optional) or t.has_rowid_field()
        if has_options:
            params.append("const InsertOptions& options")
        out.append(f"{comp} {comp}::insert({', '.join(params)}) {{")
        out.append(f"    {comp} c;")
        for c in required:
            out.append(f"    c.{c.field} = std::move({c.field});")
        for c in optional:
            out.append(f"    c.{c.field} = options.{c.field};")
        if t.has_rowid_field():
            out.append("    c.rowid = options.rowid;")
        out.append("    return c;")
        out.append("}")
        out.append("")
        out.append(f"ColumnMap {comp}::toColumns() const {{")
        out.append("    ColumnMap map;")
        for c in cols:
            out.append(f"    sqlmap::addIfPresent(map, QStringLiteral({cpp_string(c.name)}), {c.field});")
        if t.has_rowid_field():
            out.append('    sqlmap::addIfPresent(map, QStringLiteral("rowid"), rowid);')
        out.append("    return map;")
        out.append("}")
        out.append("")
        out.append(f"QString {comp}::toString() const {{")
        parts = " + QStringLiteral(\", \") + ".join(
            f"QStringLiteral(\"{f}: \") + sqlmap::display({f})" for f in fields
        )
        out.append(f"    return QStringLiteral(\"{comp}(\") + {parts} + QLatin1Char(')');")
        out.append("}")
        out.append("")
    out.append("} // namespace velkaris")
    out.append("")
    return "\n".join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    tables = parse(sys.argv[1])
    out_dir = os.path.join(sys.argv[2], "core", "database")
    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, "tables.h"), header(tables))
    write_if_changed(os.path.join(out_dir, "tables.cpp"), source(tables))


if __name__ == "__main__":
    main()
