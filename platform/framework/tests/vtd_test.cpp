// Loading documents: what is refused, with which message, and what is accepted.
#include "platform/framework/document.h"
#include "platform/framework/tests/fw_test.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

namespace {

// The message is compared as a whole, so a change to the loader's wording, its place format or a
// quoted name has to be made in these tables too.
struct bad_document {
    std::string text;
    std::string message; // the whole message for a document named "bad.vtd"
};

// Wraps one class definition and objects in a document.
std::string doc(const std::string &members, const std::string &objects = "") {
    // Both arguments are comma-separated lists without their brackets. The class is the first one
    // and is named Pipe, which is why the expected places start with /classes/0/members or
    // /objects/0.
    return R"({"classes": [{"name": "Pipe", "members": [)" + members + R"(]}], "objects": [)" + objects + "]}";
}

// The tables below call doc with this string while they are being initialised, so it has to stay
// defined above them: objects at namespace scope in one source file are initialised in the order
// of their definitions.
const std::string r8 = R"({"name": "Diameter", "type": "R8"})";

// Some rows sit right at a limit. "a_member_name_of_thirty_three_ch" has 32 characters and passes,
// so the fault is named at members/1, whose name has 33. Member names clash without regard to case
// (Tag and TAG), while a class named in an object and the keys of its values must match exactly:
// "pipe" and "diameter" are refused. In the second row the column counts from 1 and includes the
// indentation, which puts the stray brace at column 21.
const bad_document bad_documents[] = {
    // JSON syntax: the place is the line and column.
    {"", "bad.vtd: line 1, column 1: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
    {"{\n  \"classes\": [\n    {\"name\": \"Pipe\",}\n  ]\n}",
     "bad.vtd: line 3, column 21: syntax error while parsing object key - unexpected '}'; "
     "expected string literal"},
    {"{} {}", "bad.vtd: line 1, column 4: syntax error while parsing value - unexpected '{'; "
              "expected end of input"},
    {"{\"classes\": [], \"classes\": []}", "bad.vtd: /classes: a key given twice"},
    // The document's shape: the place is the JSON pointer.
    {"[]", "bad.vtd: the document is not a JSON object"},
    {R"({"clases": []})", "bad.vtd: /clases: unknown key \"clases\""},
    {R"({"classes": {}})", "bad.vtd: /classes: expected an array"},
    {R"({"classes": [7]})", "bad.vtd: /classes/0: expected a class object"},
    {R"({"classes": [{"members": []}]})", "bad.vtd: /classes/0: missing \"name\""},
    {R"({"classes": [{"name": 5}]})", "bad.vtd: /classes/0/name: expected a text"},
    {R"({"classes": [{"name": ""}]})", "bad.vtd: /classes/0/name: the name is empty"},
    {R"({"classes": [{"name": "ProcessPipeSegmentWithInsulation1"}]})",
     "bad.vtd: /classes/0/name: the name \"ProcessPipeSegmentWithInsulation1\" is longer than 32 "
     "characters"},
    {R"({"classes": [{"name": "A\u0000B"}]})", "bad.vtd: /classes/0/name: the name holds a zero character"},
    {R"({"classes": [{"name": "Pipe"}, {"name": "Pipe"}]})", "bad.vtd: /classes/1/name: a second class \"Pipe\""},
    {R"({"classes": [{"name": "Pipe", "extent": "rows"}]})",
     "bad.vtd: /classes/0/extent: expected \"objects\" or \"ids\", not \"rows\""},
    {R"({"classes": [{"name": "Pipe", "owner": "x"}]})", "bad.vtd: /classes/0/owner: unknown key \"owner\""},
    {R"({"classes": [{"name": "Pipe", "members": [{"name": "Mass"}]}]})",
     "bad.vtd: /classes/0/members/0: missing \"type\""},
    {R"({"classes": [{"name": "Pipe", "members": [{"name": "Mass", "type": "R16"}]}]})",
     "bad.vtd: /classes/0/members/0/type: unknown member type \"R16\""},
    {R"({"classes": [{"name": "Pipe", "members": [{"name": "Mass", "type": "VT_R8"}]}]})",
     "bad.vtd: /classes/0/members/0/type: unknown member type \"VT_R8\""},
    {R"({"classes": [{"name": "Pipe", "members": [{"name": "Mass", "type": "R8", "dynamic": 1}]}]})",
     "bad.vtd: /classes/0/members/0/dynamic: expected true or false"},
    {R"({"classes": [{"name": "Pipe", "members": [{"name": "a_member_name_of_thirty_three_ch", "type": "R8"}, {"name": "a_member_name_of_thirty_three_chr", "type": "R8"}]}]})",
     "bad.vtd: /classes/0/members/1/name: the name \"a_member_name_of_thirty_three_chr\" is longer "
     "than 32 characters"},
    {R"({"classes": [{"name": "Pipe", "members": [{"name": "Tag", "type": "BSTR"}, {"name": "TAG", "type": "BSTR"}]}]})",
     "bad.vtd: /classes/0/members/1/name: class \"Pipe\" already has a member \"Tag\""},
    // Objects.
    {R"({"objects": [{"id": 1, "class": "Pipe"}]})", "bad.vtd: /objects/0/class: no class \"Pipe\""},
    {doc(r8, R"({"class": "Pipe"})"), "bad.vtd: /objects/0: missing \"id\""},
    {doc(r8, R"({"id": 0, "class": "Pipe"})"), "bad.vtd: /objects/0/id: expected an object id from 1 to 2147483647"},
    {doc(r8, R"({"id": 2147483648, "class": "Pipe"})"),
     "bad.vtd: /objects/0/id: expected an object id from 1 to 2147483647"},
    {doc(r8, R"({"id": "7", "class": "Pipe"})"), "bad.vtd: /objects/0/id: expected an object id from 1 to 2147483647"},
    {doc(r8, R"({"id": 7, "class": "Pipe"}, {"id": 7, "class": "Pipe"})"),
     "bad.vtd: /objects/1/id: a second object with the id 7"},
    {doc(r8, R"({"id": 7, "class": "pipe"})"), "bad.vtd: /objects/0/class: no class \"pipe\""},
    {doc(r8, R"({"id": 7, "class": "Pipe", "values": {"Mass": 1}})"),
     "bad.vtd: /objects/0/values/Mass: class \"Pipe\" has no member \"Mass\""},
    {doc(r8, R"({"id": 7, "class": "Pipe", "values": {"diameter": 1}})"),
     "bad.vtd: /objects/0/values/diameter: class \"Pipe\" has no member \"diameter\""},
    {doc(r8, R"({"id": 7, "class": "Pipe", "values": [1]})"),
     "bad.vtd: /objects/0/values: expected an object of member values"},
    {doc(r8, R"({"id": 7, "class": "Pipe", "values": {"Diameter": 1, "Diameter": 2}})"),
     "bad.vtd: /objects/0/values/Diameter: a key given twice"},
    {doc(R"({"name": "Tag", "type": "BSTR", "required": true})", R"({"id": 7, "class": "Pipe"})"),
     "bad.vtd: /objects/0: object 7 has no value for the required member \"Tag\""},
    {doc(R"({"name": "Mass", "type": "R8", "required": true, "dynamic": true})",
         R"({"id": 7, "class": "Pipe", "values": {}})"),
     "bad.vtd: /objects/0: object 7 has no value for the required member \"Mass\""},
    // Values that do not fit their member's type.
    {doc(R"({"name": "N", "type": "I2"})", R"({"id": 7, "class": "Pipe", "values": {"N": 32768}})"),
     "bad.vtd: /objects/0/values/N: expected an integer from -32768 to 32767 for the I2 member \"N\""},
    {doc(R"({"name": "N", "type": "I2"})", R"({"id": 7, "class": "Pipe", "values": {"N": 1.5}})"),
     "bad.vtd: /objects/0/values/N: expected an integer from -32768 to 32767 for the I2 member \"N\""},
    {doc(R"({"name": "N", "type": "I4"})", R"({"id": 7, "class": "Pipe", "values": {"N": -2147483649}})"),
     "bad.vtd: /objects/0/values/N: expected an integer from -2147483648 to 2147483647 for the I4 "
     "member \"N\""},
    {doc(R"({"name": "N", "type": "INT"})", R"({"id": 7, "class": "Pipe", "values": {"N": true}})"),
     "bad.vtd: /objects/0/values/N: expected an integer from -2147483648 to 2147483647 for the INT "
     "member \"N\""},
    {doc(R"({"name": "N", "type": "UI1"})", R"({"id": 7, "class": "Pipe", "values": {"N": 256}})"),
     "bad.vtd: /objects/0/values/N: expected an integer from 0 to 255 for the UI1 member \"N\""},
    {doc(R"({"name": "N", "type": "UI4"})", R"({"id": 7, "class": "Pipe", "values": {"N": -1}})"),
     "bad.vtd: /objects/0/values/N: expected an integer from 0 to 4294967295 for the UI4 member \"N\""},
    {doc(R"({"name": "N", "type": "UI4"})", R"({"id": 7, "class": "Pipe", "values": {"N": 4294967296}})"),
     "bad.vtd: /objects/0/values/N: expected an integer from 0 to 4294967295 for the UI4 member \"N\""},
    {doc(R"({"name": "X", "type": "R4"})", R"({"id": 7, "class": "Pipe", "values": {"X": 1e39}})"),
     "bad.vtd: /objects/0/values/X: expected a number within the range of a 4-byte real for the R4 "
     "member \"X\""},
    {doc(R"({"name": "X", "type": "R8"})", R"({"id": 7, "class": "Pipe", "values": {"X": "1.5"}})"),
     "bad.vtd: /objects/0/values/X: expected a number for the R8 member \"X\""},
    {doc(R"({"name": "X", "type": "R8"})", R"({"id": 7, "class": "Pipe", "values": {"X": null}})"),
     "bad.vtd: /objects/0/values/X: expected a number for the R8 member \"X\""},
    {doc(R"({"name": "B", "type": "BOOL"})", R"({"id": 7, "class": "Pipe", "values": {"B": 1}})"),
     "bad.vtd: /objects/0/values/B: expected true or false for the BOOL member \"B\""},
    {doc(R"({"name": "T", "type": "BSTR"})", R"({"id": 7, "class": "Pipe", "values": {"T": 5}})"),
     "bad.vtd: /objects/0/values/T: expected a text for the BSTR member \"T\""},
    {doc(R"({"name": "T", "type": "PTR"})", R"({"id": 7, "class": "Pipe", "values": {"T": "a\u0000b"}})"),
     "bad.vtd: /objects/0/values/T: expected a text without zero characters for the PTR member \"T\""},
    {doc(R"({"name": "D", "type": "DATE"})", R"({"id": 7, "class": "Pipe", "values": {"D": "2023-02-29"}})"),
     "bad.vtd: /objects/0/values/D: expected a date \"YYYY-MM-DD\" or \"YYYY-MM-DD hh:mm:ss\" for the "
     "DATE member \"D\""},
    {doc(R"({"name": "D", "type": "DATE"})", R"({"id": 7, "class": "Pipe", "values": {"D": "2023-01-05 24:00:00"}})"),
     "bad.vtd: /objects/0/values/D: expected a date \"YYYY-MM-DD\" or \"YYYY-MM-DD hh:mm:ss\" for the "
     "DATE member \"D\""},
    {doc(R"({"name": "D", "type": "DATE"})", R"({"id": 7, "class": "Pipe", "values": {"D": 45000}})"),
     "bad.vtd: /objects/0/values/D: expected a date \"YYYY-MM-DD\" or \"YYYY-MM-DD hh:mm:ss\" for the "
     "DATE member \"D\""},
    {doc(R"({"name": "O", "type": "DISPATCH"})", R"({"id": 7, "class": "Pipe", "values": {"O": 8}})"),
     "bad.vtd: /objects/0/values/O: expected the id of an object of the document for the DISPATCH "
     "member \"O\""},
    {doc(R"({"name": "O", "type": "UNKNOWN"})", R"({"id": 7, "class": "Pipe", "values": {"O": "7"}})"),
     "bad.vtd: /objects/0/values/O: expected the id of an object of the document for the UNKNOWN "
     "member \"O\""},
    {doc(R"({"name": "V", "type": "VOID"})", R"({"id": 7, "class": "Pipe", "values": {"V": 0}})"),
     "bad.vtd: /objects/0/values/V: expected null for the VOID member \"V\""},
};

// Each document is refused with its message.
void expect_refused(std::span<const bad_document> documents) {
    for (const bad_document &bad : documents) {
        // Both outputs are fresh for each row, so nothing left by an earlier document can satisfy
        // the checks. The checks do not stop the loop, and one run reports every row that fails.
        com_ptr<IUnknown> document;
        std::string message;
        EXPECT_EQ(zfw_parse_document(bad.text, "bad.vtd", document.put(), &message), ZFW_E_BADDOCUMENT) << bad.text;
        // A refusal must not hand out a partly built document.
        EXPECT_FALSE(document);
        EXPECT_EQ(message, bad.message) << bad.text;
    }
}

} // namespace

TEST(BadDocuments, AreRefusedNamingTheFileAndThePlace) { expect_refused(bad_documents); }

namespace {

// A document with more than one fault is refused for the first in the order the rules are
// checked: syntax anywhere, then keys given twice, then the top level's keys, the classes, each
// object's id and class, and last the objects' values (a value's members by name).
const bad_document first_faults[] = {
    {R"({"classes": [7], "objects": [})",
     "bad.vtd: line 1, column 30: syntax error while parsing value - unexpected '}'; expected '[', "
     "'{', or a literal"},
    {R"({"classes": [7], "objects": [], "objects": []})", "bad.vtd: /objects: a key given twice"},
    {R"({"classes": [7], "zz": 1})", "bad.vtd: /zz: unknown key \"zz\""},
    {R"({"objects": [{"id": 1, "class": "Nope"}], "classes": [{"name": 5}]})",
     "bad.vtd: /classes/0/name: expected a text"},
    {R"({"classes": [{"members": [{"name": "M"}], "name": ""}]})", "bad.vtd: /classes/0/name: the name is empty"},
    {R"({"classes": [{"name": "Pipe", "zz": 1, "extent": 5}]})", "bad.vtd: /classes/0/zz: unknown key \"zz\""},
    {R"({"classes": [{"name": "Pipe", "members": [{"type": "R8", "zz": 1}]}]})",
     "bad.vtd: /classes/0/members/0/zz: unknown key \"zz\""},
    {doc(r8, R"({"id": 1, "class": "Pipe", "values": {"Diameter": "x"}}, {"id": 1, "class": "Pipe"})"),
     "bad.vtd: /objects/1/id: a second object with the id 1"},
    {doc(r8, R"({"values": {"Diameter": "x"}, "class": "Nope", "id": 3})"),
     "bad.vtd: /objects/0/class: no class \"Nope\""},
    {doc(r8, R"({"zz": 1, "id": 0})"), "bad.vtd: /objects/0/zz: unknown key \"zz\""},
    {doc(R"({"name": "B", "type": "R8"}, {"name": "A", "type": "R8"})",
         R"({"id": 1, "class": "Pipe", "values": {"B": "x", "A": "y"}})"),
     "bad.vtd: /objects/0/values/A: expected a number for the R8 member \"A\""},
    {doc(r8, R"({"id": 1, "class": "Pipe", "values": {"a/b~c": 1}})"),
     "bad.vtd: /objects/0/values/a~1b~0c: class \"Pipe\" has no member \"a/b~c\""},
    {doc(r8, R"({"id": 1, "class": "Pipe", "values": {"Diameter": [1]}})"),
     "bad.vtd: /objects/0/values/Diameter: expected a number for the R8 member \"Diameter\""},
    {doc(r8, R"({"id": 1.0, "class": "Pipe"})"), "bad.vtd: /objects/0/id: expected an object id from 1 to 2147483647"},
    {doc(r8, R"({"id": 1})"), "bad.vtd: /objects/0: missing \"class\""},
    {doc(r8, R"(7)"), "bad.vtd: /objects/0: expected an object"},
    {R"({"objects": {}})", "bad.vtd: /objects: expected an array"},
    {R"({"classes": [{"name": "Pipe", "members": {}}]})", "bad.vtd: /classes/0/members: expected an array"},
    {R"({"classes": [{"name": "Pipe", "members": [1]}]})", "bad.vtd: /classes/0/members/0: expected a member object"},
    {"{\"classes\": [{\"name\": \"\xff\"}]}",
     "bad.vtd: line 1, column 24: syntax error while parsing value - invalid string: ill-formed UTF-8 "
     "byte; last read: '\"\\xff'"},
};

} // namespace

// The order of the rules wins over the order of the text: a class whose name is 5 is reported
// although an object with an unknown class stands before it. Within one object's values the names
// decide, so with B and A both wrong, A is named. A place is a JSON pointer, in which "~" is
// written ~0 and "/" is written ~1, so the key "a/b~c" appears as a~1b~0c.
TEST(BadDocuments, TheFirstFaultInTheRulesOrderIsNamed) { expect_refused(first_faults); }

// 1e999 is beyond the range of a double, so the parser itself gives up before the rule for ids is
// reached, and the message has no line, column or pointer. The 1e39 in the first table is
// different: it fits a double and is refused later, by the R4 member.
TEST(BadDocuments, AnOverflowingNumberIsNamed) {
    com_ptr<IUnknown> document;
    std::string message;
    EXPECT_EQ(zfw_parse_document(R"({"objects": [{"id": 1e999}]})", "big.vtd", document.put(), &message),
              ZFW_E_BADDOCUMENT);
    EXPECT_EQ(message, "big.vtd: number overflow parsing '1e999'");
}

// Objects 1 and 2 name each other, so whichever is read first points at one that comes later or
// closes the ring. The refusal of an id that no object has is covered in bad_documents, where
// object 7 names 8.
TEST(BadDocuments, AReferenceCanPointForwardButNotOutside) {
    // Values are read once every object exists, so a DISPATCH value may name a later object.
    const std::string text = doc(R"({"name": "Next", "type": "DISPATCH"})",
                                 R"({"id": 1, "class": "Pipe", "values": {"Next": 2}},
                                    {"id": 2, "class": "Pipe", "values": {"Next": 1}})");
    com_ptr<IUnknown> document;
    // The message pointer may be null when the caller does not want the text.
    EXPECT_EQ(zfw_parse_document(text, "ring.vtd", document.put(), nullptr), S_OK);
}

TEST(DocumentFiles, AMissingOrUnreadableFileIsNamed) {
    com_ptr<IUnknown> document;
    std::string message;
    EXPECT_EQ(zfw_load_document("/nonexistent/plant.vtd", document.put(), &message), ZFW_E_CANTOPEN);
    // The end of the message is the system's own text for the error, after the path exactly as it
    // was given.
    EXPECT_EQ(message, "/nonexistent/plant.vtd: cannot read the file: No such file or directory");
    // A directory exists, so it gets a reason of its own and not the one for a missing file,
    // though the result code is the same.
    auto dir = std::filesystem::temp_directory_path();
    EXPECT_EQ(zfw_load_document(dir.c_str(), document.put(), &message), ZFW_E_CANTOPEN);
    EXPECT_EQ(message, dir.string() + ": not a regular file");
    // Wrong arguments have their own codes, apart from those for files: an empty path is
    // E_INVALIDARG and a null output is E_POINTER.
    EXPECT_EQ(zfw_load_document("", document.put(), &message), E_INVALIDARG);
    EXPECT_EQ(zfw_load_document("x", nullptr, &message), E_POINTER);
}

// Only a regular file is read: a FIFO without a writer, a device that never ends and a file
// larger than memory are refused at once, each with its reason.
TEST(DocumentFiles, OnlyARegularFileThatFitsInMemoryIsRead) {
    const private_dir dir;
    // file gives just a path, since mkfifo fails if the name already exists, while write makes an
    // empty file that truncate can then stretch.
    const std::string fifo = dir.file("fifo"), huge = dir.write("huge.vtd", "");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Larger than memory, yet hardly a block on the disk.
    const off_t memory = static_cast<off_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    // One GiB more than the physical memory. The cast makes the shift and the sum work in off_t,
    // and truncate extends the file without writing data.
    ASSERT_EQ(truncate(huge.c_str(), memory + (off_t(1) << 30)), 0);
    const struct {
        std::string path;
        HRESULT hr;
        std::string message;
    } cases[] = {
        {fifo, ZFW_E_CANTOPEN, fifo + ": not a regular file"},
        {"/dev/zero", ZFW_E_CANTOPEN, "/dev/zero: not a regular file"},
        {"/dev/urandom", ZFW_E_CANTOPEN, "/dev/urandom: not a regular file"},
        {huge, E_OUTOFMEMORY, huge + ": out of memory"},
    };
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a
    // loader that stopped checking the kind of file would hang here instead of failing a check.
    for (const auto &c : cases) {
        com_ptr<IUnknown> document;
        std::string message;
        EXPECT_EQ(zfw_load_document(c.path.c_str(), document.put(), &message), c.hr) << c.path;
        EXPECT_EQ(message, c.message);
        // The output must be null after a refusal, for a file as for a text.
        EXPECT_EQ(document.get(), nullptr);
    }
}

TEST(DocumentFiles, ABadFileIsNamedByItsPath) {
    const private_dir dir;
    const std::string path = dir.write("bad.vtd", "{\n  \"classes\": [ { \"name\": \"Pipe\", \"extent\": 3 } ]\n}\n");
    com_ptr<IUnknown> document;
    std::string message;
    EXPECT_EQ(zfw_load_document(path.c_str(), document.put(), &message), ZFW_E_BADDOCUMENT);
    EXPECT_EQ(message, path + ": /classes/0/extent: expected a text");
}

// A message is UTF-8 whatever bytes the file's name and text hold: a byte that is not part of
// a UTF-8 sequence is shown as \xhh, in the name and where the parser quotes the text.
TEST(DocumentFiles, EveryMessageIsUtf8) {
    const private_dir dir;
    // Valid UTF-8 such as \xc3\xa9 is shown as it is, while the lone \xe9 is escaped. A malformed
    // file name alone is no reason to refuse, as the name \xe2\x82.vtd shows by loading. Columns
    // count bytes: in quote.vtd the bad byte is the 24th of the line, and in cut.vtd the sequence
    // starts there too but is found broken at the closing quote, the 26th.
    const struct {
        std::string name, text; // no text: no such file
        HRESULT hr;
        std::string message; // after the escaped path
    } cases[] = {
        {"\xff\xfe.vtd", "", ZFW_E_CANTOPEN, "/\\xff\\xfe.vtd: cannot read the file: No such file or directory"},
        {"caf\xe9.vtd", "{\"classes\": 1}", ZFW_E_BADDOCUMENT, "/caf\\xe9.vtd: /classes: expected an array"},
        {"caf\xc3\xa9.vtd", "{\"classes\": 1}", ZFW_E_BADDOCUMENT, "/caf\xc3\xa9.vtd: /classes: expected an array"},
        {"\xe2\x82.vtd", "{}", S_OK, ""},
        {"quote.vtd", "{\"classes\": [{\"name\": \"\xff\"}]}", ZFW_E_BADDOCUMENT,
         "/quote.vtd: line 1, column 24: syntax error while parsing value - invalid string: ill-formed "
         "UTF-8 byte; last read: '\"\\xff'"},
        {"cut.vtd", "{\"classes\": [{\"name\": \"\xe2\x82\"}]}", ZFW_E_BADDOCUMENT,
         "/cut.vtd: line 1, column 26: syntax error while parsing value - invalid string: ill-formed "
         "UTF-8 byte; last read: '\"\\xe2\\x82\"'"},
        {"literal.vtd", "\xc3\xa9\xc3", ZFW_E_BADDOCUMENT,
         "/literal.vtd: line 1, column 1: syntax error while parsing value - invalid literal; last read: "
         "'\\xc3'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // An empty text leaves the file unmade, so the first case gets the message for a missing
        // file.
        if (!c.text.empty())
            dir.write(c.name, c.text);
        com_ptr<IUnknown> document;
        std::string message;
        EXPECT_EQ(zfw_load_document(path.c_str(), document.put(), &message), c.hr);
        // Only the part after the directory is given in escaped form by the table; the directory's
        // own path is expected unchanged. Success must leave the message empty.
        EXPECT_EQ(message, c.message.empty() ? "" : dir.path().string() + c.message);
        // ole_widen serves as the judge: it has to accept the whole message as UTF-8, including
        // the bytes the parser quoted.
        std::u16string wide;
        EXPECT_TRUE(ole_widen(message.data(), message.size(), &wide));
    }
}

// A large file that is not JSON is refused at its first byte after reading little of it: a
// sparse file of zero bytes ends the parser's text at once.
TEST(DocumentFiles, ALargeFileThatIsNotJsonIsRefusedWithoutReadingItWhole) {
    const private_dir dir;
    const std::string path = dir.write("zeros.vtd", "");
    const off_t memory = static_cast<off_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    // At most 2 GiB, and no more than a quarter of the memory, so that the file is not turned away
    // for its size as in the test above and the parser really gets to see it.
    const off_t size = std::min(off_t(2) << 30, memory / 4);
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    // Both are zeroed; getrusage then fills them just before and just after the load.
    struct rusage before {
    }, after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    com_ptr<IUnknown> document;
    std::string message;
    EXPECT_EQ(zfw_load_document(path.c_str(), document.put(), &message), ZFW_E_BADDOCUMENT);
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    EXPECT_EQ(message, path + ": line 1, column 1: syntax error while parsing value - unexpected end of "
                              "input; expected '[', '{', or a literal");
    // On Linux ru_maxrss is in kB and is the highest use of the process so far, so the difference
    // is what the load added to that peak. It must stay under a quarter of the file: for 2 GiB
    // that is 2147483648 / 1024 / 4 = 524288 kB, or 512 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, size / 1024 / 4) << "kB more at the peak";
}

TEST(DocumentFiles, TheSampleLoads) {
    com_ptr<IUnknown> document;
    // Starts with a text so that the last check proves that a successful load clears the message.
    std::string message = "untouched";
    ASSERT_EQ(zfw_load_document(sample_path().c_str(), document.put(), &message), S_OK) << message;
    EXPECT_EQ(message, "");
}

// Edge cases that load.
TEST(GoodDocuments, EmptyAndMemberlessAndCaseTwins) {
    // Both top-level keys may be missing, a class needs no members, and an object needs no values
    // when nothing is required. Pipe and PIPE are two classes, unlike member names, where case
    // does not tell two apart.
    const char *texts[] = {
        "{}",
        R"({"classes": [], "objects": []})",
        R"({"classes": [{"name": "Beam"}], "objects": [{"id": 1, "class": "Beam"}]})",
        R"({"classes": [{"name": "Pipe"}, {"name": "PIPE"}]})",
        // 32 bytes of UTF-8 make a name of 16 characters.
        R"({"classes": [{"name": "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"}]})",
    };
    for (const char *text : texts) {
        com_ptr<IUnknown> document;
        std::string message;
        EXPECT_EQ(zfw_parse_document(text, "good.vtd", document.put(), &message), S_OK) << message;
    }
    com_ptr<IUnknown> document;
    std::string message;
    // The same sixteen letters and one x make 33 bytes but 17 characters, so the refusal shows
    // that the limit counts UTF-8 bytes.
    EXPECT_EQ(
        zfw_parse_document(
            R"({"classes": [{"name": "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4x"}]})",
            "long.vtd", document.put(), &message),
        ZFW_E_BADDOCUMENT);
}

namespace {

struct limit_case {
    const char *type;
    const char *json;
};

// Reads the one value of a one-member class back through the object's property.
VARIANT read_only_value(const std::string &type, const std::string &value) {
    // The type goes between quotes but the value is pasted in as raw JSON, so a caller passing a
    // text or a date supplies the quotes itself, as in "\"1899-12-30\"".
    std::string text = doc(R"({"name": "V", "type": ")" + type + R"("})",
                           R"({"id": 1, "class": "Pipe", "values": {"V": )" + value + "}}");
    com_ptr<IUnknown> document;
    std::string message;
    VARIANT v;
    // Initialised at once, so a failed load returns an empty VARIANT whose type then fails the
    // caller's check.
    VariantInit(&v);
    EXPECT_EQ(zfw_parse_document(text, "limit.vtd", document.put(), &message), S_OK) << message;
    // gtest's ASSERT macros return without a value and cannot be used in a function that returns
    // one, hence the plain test and return.
    if (!document)
        return v;
    com_ptr<IZPersistManager> persist;
    document.query(IID_IZPersistManager, &persist);
    com_ptr<IDispatch> object;
    EXPECT_EQ(persist->GetObject(1, IID_IDispatch, object.put_void()), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Members have dispatch ids from 1 in the order of the class definition, so 1 is the member V.
    EXPECT_EQ(object->Invoke(1, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr),
              S_OK);
    // The VARIANT passes to the caller, who must clear it when it holds a BSTR; plain numbers need
    // no clearing. The document is let go here, before the caller reads the value.
    return v;
}

} // namespace

// Keys may come in any order: objects before their classes, values before the class.
TEST(GoodDocuments, KeysInAnyOrder) {
    // Object 2 comes first in the text, holds its values before its class, and refers to object 1,
    // which refers back to it. The first member even gives its type before its name.
    const char *text = R"({"objects": [{"values": {"Tag": "P-2", "Next": 1}, "class": "Pipe", "id": 2},
                                        {"id": 1, "class": "Pipe", "values": {"Next": 2}}],
                           "classes": [{"members": [{"type": "BSTR", "name": "Tag"},
                                                    {"name": "Next", "type": "DISPATCH"}],
                                        "name": "Pipe"}]})";
    com_ptr<IUnknown> document;
    std::string message;
    ASSERT_EQ(zfw_parse_document(text, "order.vtd", document.put(), &message), S_OK) << message;
    com_ptr<IZPersistManager> persist;
    document.query(IID_IZPersistManager, &persist);
    com_ptr<IDispatch> two;
    ASSERT_EQ(persist->GetObject(2, IID_IDispatch, two.put_void()), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    // Dispatch id 1 is Tag and 2 is Next, after the order of the members in the class and not that
    // of the values in an object.
    ASSERT_EQ(two->Invoke(1, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)), u"P-2");
    // Frees the text before the same VARIANT receives the next property.
    VariantClear(&v);
    ASSERT_EQ(two->Invoke(2, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    com_ptr<IDispatch> one;
    ASSERT_EQ(persist->GetObject(1, IID_IDispatch, one.put_void()), S_OK);
    EXPECT_EQ(v.vt, VT_DISPATCH);
    // Two ways to object 1, through the property and through its id, must give the very same
    // interface pointer. The VARIANT holds a reference of its own, which the clear below gives
    // back.
    EXPECT_EQ(v.pdispVal, one.get());
    VariantClear(&v);
}

// These types keep their value inside the VARIANT itself, so v can be overwritten each time
// without a clear. Just outside these limits the document is refused: bad_documents has 32768 for
// I2, 256 for UI1 and 4294967296 for UI4.
TEST(GoodDocuments, ValuesAtTheLimitsOfTheirTypes) {
    VARIANT v = read_only_value("I2", "-32768");
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, -32768);
    v = read_only_value("I4", "2147483647");
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 2147483647);
    v = read_only_value("UI4", "4294967295");
    EXPECT_EQ(v.vt, VT_UI4);
    EXPECT_EQ(v.ulVal, 4294967295u);
    v = read_only_value("UI1", "255");
    EXPECT_EQ(v.vt, VT_UI1);
    EXPECT_EQ(v.bVal, 255);
    // INT has the range of I4 but must keep its own variant type.
    v = read_only_value("INT", "-2147483648");
    EXPECT_EQ(v.vt, VT_INT);
    EXPECT_EQ(v.intVal, INT32_MIN);
    // The decimal text is slightly below the exact maximum and rounds to it as a 4-byte real, so
    // the range check must not refuse it.
    v = read_only_value("R4", "3.4028234e38");
    EXPECT_EQ(v.vt, VT_R4);
    EXPECT_EQ(v.fltVal, FLT_MAX);
    // A JSON integer is accepted for a real member and arrives as a double.
    v = read_only_value("R8", "12");
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 12.0);
    v = read_only_value("BOOL", "false");
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    // A small number's other bytes are zero, as an initialised VARIANT's are.
    v = read_only_value("UI1", "7");
    // Copies the eight bytes at the start of the value. On a little-endian machine the 7 is the
    // lowest byte, so any leftover in the other seven would make the number larger.
    // expect_same_values depends on this when it compares eight bytes for every plain type.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v.dblVal, sizeof bits);
    EXPECT_EQ(bits, 7u);
}

// The references counted on a loaded object's id, for an id of the direct table and for ids
// beyond it (hashed): each GetObjectId is given back once, and no more.
TEST(GoodDocuments, ObjectIdReferencesAreCountedWhereverTheIdIsKept) {
    const std::string text = doc(r8, R"({"id": 3, "class": "Pipe", "values": {}},
                                       {"id": 2000000000, "class": "Pipe", "values": {}})");
    com_ptr<IUnknown> document;
    std::string message;
    ASSERT_EQ(zfw_parse_document(text, "ids.vtd", document.put(), &message), S_OK) << message;
    com_ptr<IZPersistManager> persist;
    document.query(IID_IZPersistManager, &persist);
    // 3 is the id kept in the direct table and 2000000000 the one beyond it; both must count
    // alike.
    for (ZObjectId id : {3, 2000000000}) {
        com_ptr<IUnknown> object;
        ASSERT_EQ(persist->GetObject(id, IID_IUnknown, object.put_void()), S_OK) << id;
        ZObjectId got = 0;
        // Takes two references on the id, one per call. The pointer in object is a separate
        // reference and does not count among these.
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(persist->GetObjectId(object.get(), &got, nullptr), S_OK) << id;
            EXPECT_EQ(got, id);
        }
        EXPECT_EQ(persist->ReleaseObjectId(id, nullptr), S_OK) << id;
        EXPECT_EQ(persist->ReleaseObjectId(id, nullptr), S_OK) << id;
        // The two references are used up, so a third release is an error and must not push the
        // count below zero.
        EXPECT_EQ(persist->ReleaseObjectId(id, nullptr), E_UNEXPECTED) << id;
    }
    // An id that no object has is told apart from an object whose id has no references left.
    EXPECT_EQ(persist->ReleaseObjectId(4, nullptr), ZFW_E_NOOBJECT);
}

TEST(GoodDocuments, DatesBecomeOleDates) {
    // An OLE date counts days from 1899-12-30, with the time of day as the fraction, so noon on
    // day 45366 is 45366.5. Before day 0 the fraction still counts forward in the day while the
    // sign covers the whole number: 06:00 on day -1 is -1.25, not -0.75. The last two rows are the
    // first and last dates that the format allows. A T may stand in place of the space.
    const std::pair<const char *, double> dates[] = {
        {"\"1899-12-30\"", 0.0},
        {"\"1900-01-01\"", 2.0},
        {"\"2000-02-29\"", 36585.0},
        {"\"2024-03-15 12:00:00\"", 45366.5},
        {"\"2024-03-15T18:00:00\"", 45366.75},
        {"\"1899-12-29 06:00:00\"", -1.25},
        {"\"0100-01-01\"", -657434.0},
        {"\"9999-12-31 23:59:59\"", 2958465.0 + 86399.0 / 86400.0},
    };
    for (const auto &[text, expected] : dates) {
        VARIANT v = read_only_value("DATE", text);
        EXPECT_EQ(v.vt, VT_DATE) << text;
        // Times such as 86399 / 86400 have no exact binary form, so the comparison allows a few
        // units in the last place.
        EXPECT_DOUBLE_EQ(v.date, expected) << text;
    }
}

namespace {

// A document of many objects whose texts hold escapes, surrogate pairs and raw UTF-8 and whose
// numbers sit at the edges of JSON's integers, with one text longer than a file is read at a
// time. classes_first false puts the objects before the classes.
std::string varied_document(bool classes_first) {
    const char *pieces[] = {"a",
                            "Z",
                            " ",
                            "\\n",
                            "\\\"",
                            "\\\\",
                            "\\/",
                            "\\t",
                            "\\u00e9",
                            "\\ud83d\\ude00",
                            "\xc3\xa9",
                            "\xe2\x82\xac",
                            "\xf0\x9f\x98\x80",
                            "\\u20AC",
                            "0"};
    // The long integers lie on both sides of what 64 bits can hold: 18446744073709551615 is the
    // largest unsigned value and the next row is one more, and the negative pair does the same for
    // signed values. The R8 member must take them all as reals. "-0" must keep its sign.
    const char *reals[] = {"-0",
                           "0",
                           "0.1",
                           "1.5e300",
                           "-2.5E-10",
                           "18446744073709551615",
                           "18446744073709551616",
                           "-9223372036854775808",
                           "-9223372036854775809",
                           "123456789012345678901234567890",
                           "7"};
    // The seed is fixed and local, so every call draws the same sequence and the two orders of
    // keys describe the same objects.
    std::uint32_t seed = 99;
    auto next = [&seed] {
        // Unsigned arithmetic wraps around, which is what this generator relies on. The low 8
        // bits, the least random ones of such a generator, are dropped, leaving numbers from 0 to
        // 16777215.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    // The length counts pieces and not characters or bytes, since a single piece may be twelve
    // bytes of JSON.
    auto text = [&](std::size_t length) {
        std::string t;
        for (std::size_t i = 0; i < length; ++i)
            t += pieces[next() % std::size(pieces)];
        return t;
    };
    // expect_same_values goes through the same 3000 ids and nine members; change either here and
    // there together.
    constexpr int count = 3000;
    std::string classes =
        R"("classes": [ { "name": "Row", "members": [ {"name": "T", "type": "BSTR"}, {"name": "P", "type": "PTR"},
           {"name": "R", "type": "R8"}, {"name": "F", "type": "R4"}, {"name": "I", "type": "I4"},
           {"name": "U", "type": "UI4"}, {"name": "D", "type": "DATE"}, {"name": "B", "type": "BOOL"},
           {"name": "O", "type": "DISPATCH"} ] } ])";
    std::string objects = "\"objects\": [\n";
    for (int id = 1; id <= count; ++id) {
        // Object 1500 gets the one very long text, at least 200000 bytes; the others have 0 to 39
        // pieces.
        std::size_t length = id == count / 2 ? 200000 : next() % 40;
        objects += (id > 1 ? ",\n\t{" : "{");
        objects += R"("id": )" + std::to_string(id) + R"(, "class": "Row", "values": {"T": ")" + text(length) +
                   R"(", "P": "p)" + std::to_string(next() % 50) + R"(", "R": )" + reals[next() % std::size(reals)] +
                   R"(, "F": )" + std::to_string(next() % 1000) + R"(.25, "I": -)" + std::to_string(next()) +
                   R"(, "U": )" + std::to_string(4294967295u - next()) + R"(, "D": "2024-03-15 12:00:00", "B": )" +
                   (next() % 2 ? "true" : "false") + R"(, "O": )" + std::to_string(1 + next() % count) + "}}";
    }
    objects += "]";
    // Both strings are complete before they are joined, so the order of the keys cannot affect the
    // numbers drawn.
    return classes_first ? "{" + classes + ",\n" + objects + "}\n" : "{" + objects + ",\n" + classes + "}\n";
}

// Every property of every object of two documents of the same objects reads the same.
void expect_same_values(IUnknown *first, IUnknown *second) {
    // An ASSERT that fails in here ends this function and not the test that called it, so the
    // caller goes on to its next comparison.
    com_ptr<IZPersistManager> one, two;
    ASSERT_EQ(first->QueryInterface(IID_IZPersistManager, one.put_void()), S_OK);
    ASSERT_EQ(second->QueryInterface(IID_IZPersistManager, two.put_void()), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (ZObjectId id = 1; id <= 3000; ++id) {
        com_ptr<IDispatch> a, b;
        ASSERT_EQ(one->GetObject(id, IID_IDispatch, a.put_void()), S_OK);
        ASSERT_EQ(two->GetObject(id, IID_IDispatch, b.put_void()), S_OK);
        // The nine members of Row, T to O, by their dispatch ids.
        for (DISPID member = 1; member <= 9; ++member) {
            VARIANT va, vb;
            VariantInit(&va);
            VariantInit(&vb);
            ASSERT_EQ(a->Invoke(member, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &va, nullptr, nullptr), S_OK);
            ASSERT_EQ(b->Invoke(member, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &vb, nullptr, nullptr), S_OK);
            // The types must agree before either value is read, since the branches below choose
            // the field by va alone.
            ASSERT_EQ(va.vt, vb.vt) << id << " " << member;
            if (va.vt == VT_BSTR) {
                EXPECT_EQ(narrow(va.bstrVal), narrow(vb.bstrVal)) << id;
            } else if (va.vt == VT_PTR) {
                // A PTR value is an address of zero-terminated text. The two documents need not
                // use the same address, so the texts are compared.
                EXPECT_STREQ(static_cast<const char *>(va.byref), static_cast<const char *>(vb.byref)) << id;
            } else if (va.vt == VT_DISPATCH) {
                // The same reference leads to different objects in the two documents, so each
                // pointer is turned into an id by its own document's manager and the ids are
                // compared.
                ZObjectId ta = 0, tb = 0;
                EXPECT_EQ(one->GetObjectId(va.pdispVal, &ta, nullptr), S_OK);
                EXPECT_EQ(two->GetObjectId(vb.pdispVal, &tb, nullptr), S_OK);
                EXPECT_EQ(ta, tb) << id;
            } else {
                // Comparing bytes tells -0 from 0, which == would not. For the types shorter than
                // eight bytes it also covers the unused rest, which must be zero in both.
                EXPECT_EQ(std::memcmp(&va.dblVal, &vb.dblVal, sizeof(double)), 0) << id << " " << member;
            }
            // Frees the text or gives back the object's reference before the VARIANTs go out of
            // scope.
            VariantClear(&va);
            VariantClear(&vb);
        }
    }
}

} // namespace

// A document reads the same from memory, from a file (read a part at a time) and with its keys
// in another order.
TEST(GoodDocuments, TextFileAndOtherOrderReadTheSame) {
    const std::string text = varied_document(true);
    com_ptr<IUnknown> from_text, from_file, reordered;
    std::string message;
    ASSERT_EQ(zfw_parse_document(text, "varied.vtd", from_text.put(), &message), S_OK) << message;
    const private_dir dir;
    const std::string path = dir.write("varied.vtd", text);
    ASSERT_EQ(zfw_load_document(path.c_str(), from_file.put(), &message), S_OK) << message;
    // The same objects as in text, now ahead of the classes, so none can be matched to its class
    // when it is first met.
    const std::string other_order = varied_document(false);
    ASSERT_EQ(zfw_parse_document(other_order, "reordered.vtd", reordered.put(), &message), S_OK) << message;
    const std::string reordered_path = dir.write("reordered.vtd", other_order);
    com_ptr<IUnknown> reordered_file;
    ASSERT_EQ(zfw_load_document(reordered_path.c_str(), reordered_file.put(), &message), S_OK) << message;
    // The document read from memory is the yardstick for the other three, so a fault common to all
    // four would not show here; the tests that check single values are there for that.
    expect_same_values(from_text.get(), from_file.get());
    expect_same_values(from_text.get(), reordered.get());
    expect_same_values(from_text.get(), reordered_file.get());
}

// Objects may come before the classes, in memory and in a file (where they are read again from
// their place once the classes are known); the faults of such documents are named as in any
// other order.
TEST(GoodDocuments, ObjectsBeforeTheClassesLoadOrAreRefusedForTheirFault) {
    // This fragment stops before the document's closing brace, which each case adds itself, so
    // that objects can be put in front of it.
    const std::string pipe = R"("classes": [{"name": "Pipe", "members": [{"name": "D", "type": "R8"}, )"
                             R"({"name": "Next", "type": "DISPATCH"}]}])";
    // The valid case has its objects in falling order of id, naming each other. The one with the
    // nested "x" has to be passed over whole, whatever it contains, until Pipe is known. A syntax
    // error among the objects is still found on the first pass, at column 41, although no class
    // has been read by then.
    const struct {
        std::string text;
        HRESULT hr;
        std::string message; // after "<name>: "
        int objects;         // ids 11 on
    } cases[] = {
        {R"({"objects": [], "classes": []})", S_OK, "", 0},
        {"{\"objects\" : \n [ {\"id\": 12, \"class\": \"Pipe\", \"values\": {\"Next\": 11, \"D\": 0.5}},"
         "{\"class\": \"Pipe\", \"id\": 11, \"values\": {\"Next\": 12}} ] ,\n" +
             pipe + "}",
         S_OK, "", 2},
        {R"({"objects": [{"id": 1, "class": "Pipe", "values": {"x": [{"y": ["\u00e9", 1e5, null, true]}]}}], )" + pipe +
             "}",
         ZFW_E_BADDOCUMENT, "/objects/0/values/x: class \"Pipe\" has no member \"x\"", 0},
        {R"({"objects": [{"id": 1, "class": "Pipe"}]})", ZFW_E_BADDOCUMENT, "/objects/0/class: no class \"Pipe\"", 0},
        {R"({"objects": [{"id": 1, "class": "Pipe", "values": {"D": "x"}}], )" + pipe + "}", ZFW_E_BADDOCUMENT,
         "/objects/0/values/D: expected a number for the R8 member \"D\"", 0},
        {R"({"objects": [{"id": 1, "class": "Pipe", "values": {"Next": 3}}], )" + pipe + "}", ZFW_E_BADDOCUMENT,
         "/objects/0/values/Next: expected the id of an object of the document for the DISPATCH member \"Next\"", 0},
        {R"({"objects": [{"id": 1, "class": "Pipe"} }, )" + pipe + "}", ZFW_E_BADDOCUMENT,
         "line 1, column 41: syntax error while parsing array - unexpected '}'; expected ']'", 0},
        {R"({"objects": [], "classes": [], "objects": []})", ZFW_E_BADDOCUMENT, "/objects: a key given twice", 0},
        {R"({"objects": [], "classes": [], "classes": []})", ZFW_E_BADDOCUMENT, "/classes: a key given twice", 0},
        {R"({"objects": [], "classes": [{"name": "Pipe"}, {"name": "Pipe"}]})", ZFW_E_BADDOCUMENT,
         "/classes/1/name: a second class \"Pipe\"", 0},
        {R"({"objects": [], "classes": []} [])", ZFW_E_BADDOCUMENT,
         "line 1, column 32: syntax error while parsing value - unexpected '['; expected end of input", 0},
    };
    const private_dir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = dir.write("first.vtd", c.text);
        // Each case runs from memory and then from the file, and the two must agree in everything
        // but the name in front of the message.
        for (bool file : {false, true}) {
            com_ptr<IUnknown> document;
            std::string message;
            const std::string name = file ? path : "first.vtd";
            HRESULT hr = file ? zfw_load_document(path.c_str(), document.put(), &message)
                              : zfw_parse_document(c.text, "first.vtd", document.put(), &message);
            EXPECT_EQ(hr, c.hr) << file;
            EXPECT_EQ(message, c.message.empty() ? "" : name + ": " + c.message) << file;
            if (c.hr == S_OK && document) {
                com_ptr<IZPersistManager> persist;
                ASSERT_EQ(document.query(IID_IZPersistManager, &persist), S_OK);
                // With two objects the ids 11 and 12 must be found and 13 must not; with none, all
                // three are missing.
                for (ZObjectId id = 11; id <= 13; ++id) {
                    com_ptr<IUnknown> object;
                    EXPECT_EQ(persist->GetObject(id, IID_IUnknown, object.put_void()),
                              static_cast<int>(id) < 11 + c.objects ? S_OK : ZFW_E_NOOBJECT)
                        << id;
                }
            }
        }
    }
}

// Texts and numbers as JSON allows them, at their edges.
TEST(GoodDocuments, JsonEdgesLoad) {
    // A case with a text is compared as a text, otherwise as the number r8. A number too small for
    // a double becomes 0, unlike 1e999, which is refused. 4.9e-324 is the smallest positive
    // double. The texts become UTF-16, where U+1F600 and U+10FFFF take two units each, and U+FFFF
    // must pass as an ordinary character.
    const struct {
        const char *type, *json;
        double r8;
        const char16_t *text;
    } cases[] = {
        {"R8", "1e-400", 0.0, nullptr},
        {"R8", "-0.0", -0.0, nullptr},
        {"R8", "4.9e-324", 4.9e-324, nullptr},
        {"BSTR", R"("\u00e9\ud83d\ude00\u0041")", 0, u"\u00e9\U0001F600A"},
        {"BSTR", "\"\xef\xbf\xbf\xf4\x8f\xbf\xbf\"", 0, u"\uFFFF\U0010FFFF"},
    };
    for (const auto &c : cases) {
        VARIANT v = read_only_value(c.type, c.json);
        if (c.text) {
            ASSERT_EQ(v.vt, VT_BSTR) << c.json;
            EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)), c.text) << c.json;
            VariantClear(&v);
        } else {
            ASSERT_EQ(v.vt, VT_R8) << c.json;
            // Compares the bytes because -0.0 == 0.0 would hide a lost sign.
            EXPECT_EQ(std::memcmp(&v.dblVal, &c.r8, sizeof(double)), 0) << c.json;
        }
    }
    com_ptr<IUnknown> document; // a byte-order mark
    // The three bytes EF BB BF in front of the brace are skipped and do not count as a syntax
    // error.
    EXPECT_EQ(zfw_parse_document("\xef\xbb\xbf{\"classes\": []}", "bom.vtd", document.put(), nullptr), S_OK);
}

// Texts and numbers that JSON refuses, each with the parser's message.
TEST(BadDocuments, JsonEdgesAreRefused) {
    // The numbers break JSON's grammar: a leading zero, a point or an exponent without digits, a
    // sign alone, a plus. The texts hold half of a surrogate pair, an unknown escape, a raw tab,
    // and bytes that only look like UTF-8: ED A0 80 encodes a surrogate, C0 AF is an overlong form
    // of "/", and F4 90 80 80 lies beyond U+10FFFF.
    const char *texts[] = {
        R"({"objects": [{"id": 01}]})",
        R"({"objects": [{"id": 1.}]})",
        R"({"objects": [{"id": -}]})",
        R"({"objects": [{"id": 1e}]})",
        R"({"objects": [{"id": +1}]})",
        R"({"objects": [{"id": tru}]})",
        R"({"classes": [{"name": "\ud800"}]})",
        R"({"classes": [{"name": "\udc00"}]})",
        R"({"classes": [{"name": "\x"}]})",
        "{\"classes\": [{\"name\": \"\xed\xa0\x80\"}]}",
        "{\"classes\": [{\"name\": \"\xc0\xaf\"}]}",
        "{\"classes\": [{\"name\": \"a\tb\"}]}",
        "{\"classes\": [{\"name\": \"\xf4\x90\x80\x80\"}]}",
        "{\"classes\": []} x",
    };
    for (const char *text : texts) {
        com_ptr<IUnknown> document;
        std::string message;
        EXPECT_EQ(zfw_parse_document(text, "bad.vtd", document.put(), &message), ZFW_E_BADDOCUMENT) << text;
        // rfind with position 0 tests for a prefix. A line and column at the start prove that the
        // syntax was refused and not some later rule about ids or names; the parser's own wording
        // is left open here.
        EXPECT_EQ(message.rfind("bad.vtd: line 1, column ", 0), 0u) << message;
    }
}

// Ids anywhere in their range are found, also ids that share their place in the id table
// (multiples of its size) and ids that fill it up to where it grows.
TEST(GoodDocuments, EveryIdFindsItsObject) {
    // Includes 2147483647, the largest id allowed, and its neighbour. The loop adds 40 multiples
    // of 17 * 37 = 629, from 629 to 25160.
    std::vector<ZObjectId> ids = {2147483647, 1, 2147483646};
    for (ZObjectId k = 1; k <= 40; ++k)
        ids.push_back(17 * 37 * k);
    std::string objects;
    // Each object stores its own id as its Diameter, so that finding the wrong object shows up as
    // a wrong value.
    for (ZObjectId id : ids)
        objects += (objects.empty() ? "" : ", ") + std::string(R"({"id": )") + std::to_string(id) +
                   R"(, "class": "Pipe", "values": {"Diameter": )" + std::to_string(id) + "}}";
    com_ptr<IUnknown> document;
    std::string message;
    ASSERT_EQ(zfw_parse_document(doc(r8, objects), "ids.vtd", document.put(), &message), S_OK) << message;
    com_ptr<IZPersistManager> persist;
    document.query(IID_IZPersistManager, &persist);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (ZObjectId id : ids) {
        com_ptr<IDispatch> object;
        ASSERT_EQ(persist->GetObject(id, IID_IDispatch, object.put_void()), S_OK) << id;
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
        // A double holds every 32-bit integer exactly, so plain equality is right.
        EXPECT_EQ(v.dblVal, static_cast<double>(id));
    }
    // These ids sit close to ones that exist: 2 follows 1, 25789 is the next multiple of 629 after
    // the last, and 2147483645 is just below the two largest.
    for (ZObjectId missing : {2, 17, 17 * 37 * 41, 2147483645}) {
        com_ptr<IUnknown> object;
        EXPECT_EQ(persist->GetObject(missing, IID_IUnknown, object.put_void()), ZFW_E_NOOBJECT) << missing;
    }
}

// Texts of any length, repeated or not, short ones filling the document's text blocks and long
// ones past a block's size, read back whole through the property.
TEST(GoodDocuments, EveryTextReadsBackWhole) {
    // The list holds "a" twice, an empty text and a two-byte letter. The loop adds texts of 0 to
    // 199 equal letters followed by a number below 500. Where the run of letters is empty, texts
    // repeat: k = 0, 1000 and 2000 all give "0".
    std::vector<std::string> texts = {"", "a", "K\xc3\xbchl", std::string(70000, 'L'), "a", std::string(65530, 'M')};
    for (int k = 0; k < 3000; ++k)
        texts.push_back(std::string(static_cast<std::size_t>(k * 37 % 200), static_cast<char>('a' + k % 26)) +
                        std::to_string(k % 500));
    std::string objects;
    for (std::size_t k = 0; k < texts.size(); ++k)
        objects += (objects.empty() ? "" : ", ") + std::string(R"({"id": )") + std::to_string(k + 1) +
                   R"(, "class": "Pipe", "values": {"Tag": ")" + texts[k] + "\"}}";
    com_ptr<IUnknown> document;
    std::string message;
    ASSERT_EQ(
        zfw_parse_document(doc(R"({"name": "Tag", "type": "BSTR"})", objects), "texts.vtd", document.put(), &message),
        S_OK)
        << message;
    com_ptr<IZPersistManager> persist;
    document.query(IID_IZPersistManager, &persist);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (std::size_t k = 0; k < texts.size(); ++k) {
        com_ptr<IDispatch> object;
        ASSERT_EQ(persist->GetObject(static_cast<ZObjectId>(k + 1), IID_IDispatch, object.put_void()), S_OK) << k;
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
        ASSERT_EQ(v.vt, VT_BSTR);
        // The length comes from the BSTR itself, so a text cut short or run into its neighbour in
        // memory would differ.
        EXPECT_EQ(narrow(v.bstrVal, SysStringLen(v.bstrVal)), texts[k]) << k;
        // A BSTR has a zero unit after its counted length. Reading it also requires the empty text
        // to come back as a real string and not as a null pointer.
        EXPECT_EQ(v.bstrVal[SysStringLen(v.bstrVal)], 0) << k;
        VariantClear(&v);
    }
}
