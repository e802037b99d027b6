#pragma once

// Reads UTF-8 JSON text (RFC 8259) as a stream of events, without building a
// document: for large answers of which a reader keeps a few members. It is
// as strict as the document parser the rest of the program uses: malformed
// text, malformed UTF-8, unpaired surrogate escapes, control characters in
// strings and anything after the one top-level value are refused.
//
// Texts are handed over as UTF-8 views: straight into the input when the
// text has no escapes, else into a buffer that the next text reuses. Numbers
// and the literals true, false and null are checked and reported as one kind
// of event, without their values. Nesting is followed with a stack of its
// own, so depth never exhausts the call stack.

#include <string_view>

namespace velkaris {

class JsonEventReader {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // Each returns false to stop reading (the read then fails).
        virtual bool startObject() = 0;
        virtual bool key(std::string_view name) = 0;
        virtual bool endObject() = 0;
        virtual bool startArray() = 0;
        virtual bool endArray() = 0;
        virtual bool text(std::string_view value) = 0;
        // A number, true, false or null.
        virtual bool otherValue() = 0;
    };

    // True when `json` is well-formed and the handler never stopped.
    static bool read(std::string_view json, Handler& handler);
};

} // namespace velkaris
