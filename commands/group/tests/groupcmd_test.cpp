// groupcmd through the registry: for selections of a small document, each of the eight commands
// is asked whether it is offered, then run through WakeUp; the owners' members, the selection
// and the notifications are checked.
#include "commands/group/groupcmd.h"
#include "commands/msgtarget/msgtarget.h"
#include "groups/engine/grpids.h"
#include "groups/engine/tests/testgraphic.h"
#include "platform/com/tests/registry_copy.h"
#include "platform/com/tests/server_host.h"
#include "platform/framework/objcore.h"
#include "platform/framework/relnet.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Drives the group commands as a host application would: class objects and the offer function come
// from the loaded module, and results are read back from a real document. The fixture builds a
// fixed start state and turns owners, selection and notifications into short strings; the scenario
// table holds the expected strings, and two further tests cover the offer defaults and the COM
// server rules. The environment has to be registered before the tests start, hence the static
// initializer, and GoogleTest owns and deletes the object.
testing::Environment *const registry = testing::AddGlobalTestEnvironment(
    new registry_copy_environment("groupcmd_test", {}));

HMODULE groupcmd_module() {
    // Looked up on the first call, which comes from SetUp and so after the global environment has
    // been set up; later calls reuse the handle.
    static HMODULE module = server_module_of(CLSID_ZAddToGroupCommand);
    return module;
}

template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    // Stays null for a null object or a refused interface, so a test can assert on the pointer
    // alone.
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

// The temporary reference is gone on return, so the pointer is good for comparing and as a map key
// only while something else holds the object.
IUnknown *identity(IUnknown *object) { return query<IUnknown>(object, IID_IUnknown).get(); }

// The document: its default owner holds a, b, c and the group G, which holds m1 and m2.
// a and b overlap; c lies apart; G's range covers m1 (inside a) and m2 (far to the right).
class GroupCommands : public testing::Test {
  protected:
    // The order matters: the document must run before its manager and default owner are used, and
    // the master group is set before the first group is created. ScenarioTable calls this again
    // for each row.
    void SetUp() override {
        ASSERT_TRUE(groupcmd_module());
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "cmds.vtd", document_.put(), nullptr), S_OK);
        zfw_run_application(document_.get());
        ASSERT_EQ(document_.query(IID_IZPersistManager, &manager_), S_OK);
        ASSERT_EQ(manager_->GetDefaultOwner(owner_.put()), S_OK);
        // The result is not looked at; the assertion on the pointer below catches a failed
        // creation.
        CoCreateInstance(CLSID_ZMasterGroupEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, master_.put_void());
        ASSERT_TRUE(master_);
        ASSERT_EQ(zfw_set_master_group(document_.get(), master_.get()), S_OK);
        add("a", {0, 0, 0, 1, 1, 1});
        add("b", {0.5, 0.5, 0, 1.5, 1.5, 1});
        add("c", {5, 5, 0, 6, 6, 1});
        CoCreateInstance(CLSID_ZGroup, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, group_.put_void());
        ASSERT_TRUE(group_);
        static constexpr BYTE none[16] = {};
        ASSERT_EQ(manager_->StoreObject(group_.get(), nullptr, ZPERSIST_NO_OWNER, none), S_OK);
        ASSERT_EQ(ZObjInsert(owner_.get(), group_.get()), S_OK);
        names_[identity(group_.get())] = "G";
        // add puts every graphic into the default owner, so m1 and m2 are taken out of it again
        // before the group receives them.
        IUnknown *m1 = add("m1", {0.2, 0.2, 0, 0.8, 0.8, 1});
        IUnknown *m2 = add("m2", {10, 0, 0, 11, 1, 1});
        IUnknown *members[] = {m1, m2};
        ASSERT_EQ(query<IZOwner>(owner_.get(), IID_IZOwner)->RemoveMembers(2, members), S_OK);
        ASSERT_EQ(query<IZOwner>(group_.get(), IID_IZOwner)->AddMembers(2, members), S_OK);
        // Checks the start state from which the expected strings in the table are worked out.
        ASSERT_EQ(contents(), "owner [a b c G] G [m1 m2] selected []");

        com_ptr<IUnknown> view;
        com_ptr<IZApplication> app = com_ptr<IZApplication>::adopt(
            static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
        ASSERT_EQ(app->GetActiveView(view_.put()), S_OK);
        com_ptr<IUnknown> holder;
        ASSERT_EQ(app->GetSelectSet(holder.put()), S_OK);
        ASSERT_EQ(holder.query(IID_IZSelectSet, &selection_), S_OK);
        // Evaluates the notifications caused by building the document, then discards them, so that
        // a test sees only those of its command.
        selection_->Clear();
        ZRelRecompute();
        zrel_reset();
    }
    // GoogleTest runs this even if an assertion ended SetUp early, so selection_ may still be
    // null.
    void TearDown() override {
        if (selection_)
            selection_->Clear();
        zfw_set_master_group(document_.get(), nullptr);
        zrel_reset();
        zfw_reset();
    }

    IUnknown *add(const std::string &name, std::vector<double> box) {
        // adopt takes over the reference that new created instead of adding a second one.
        auto g = com_ptr<test_graphic>::adopt(new test_graphic(std::move(box)));
        EXPECT_EQ(ZObjInsert(owner_.get(), g->unknown()), S_OK);
        names_[g->unknown()] = name;
        graphics_[name] = g;
        return g->unknown();
    }
    IUnknown *named(const std::string &name) {
        // at throws for a name that was not added, so a misspelt table entry fails instead of
        // selecting nothing.
        return name == "G" ? identity(group_.get()) : graphics_.at(name)->unknown();
    }
    std::string name_of(IUnknown *object) {
        // Lookup goes through the COM identity because enumerators may return another interface
        // pointer. An object the fixture did not register, such as a group made by a command,
        // reads as "new".
        auto found = names_.find(identity(object));
        return found == names_.end() ? "new" : found->second;
    }
    std::string list(IEnumUnknown *items) {
        std::string text;
        for (;;) {
            com_ptr<IUnknown> item;
            ULONG fetched = 0;
            // A missing enumerator gives "[]", as does an empty one; the loop otherwise ends at
            // the first call that brings no item.
            if (!items || items->Next(1, item.put(), &fetched) != S_OK || fetched != 1)
                return "[" + text + "]";
            text += (text.empty() ? "" : " ") + name_of(item.get());
        }
    }
    std::string members(IUnknown *owner) {
        com_ptr<IEnumUnknown> items;
        query<IZOwner>(owner, IID_IZOwner)->EnumMembers(items.put());
        return list(items.get());
    }
    // The owners' members and the selection, with any new group's members.
    std::string contents() {
        // G is read directly, not through its owner, so its members stay visible even after it has
        // been taken out. New groups are found only among the default owner's direct members.
        std::string text = "owner " + members(owner_.get()) + " G " + members(group_.get());
        com_ptr<IEnumUnknown> items;
        query<IZOwner>(owner_.get(), IID_IZOwner)->EnumMembers(items.put());
        for (;;) {
            com_ptr<IUnknown> item;
            ULONG fetched = 0;
            if (items->Next(1, item.put(), &fetched) != S_OK || fetched != 1)
                break;
            if (name_of(item.get()) == "new")
                text += " new " + members(item.get());
        }
        com_ptr<IEnumUnknown> selected;
        if (selection_)
            selection_->EnumObjects(selected.put());
        return text + " selected " + list(selected.get());
    }
    std::string notifications() {
        std::string text;
        for (const zrel_notification &n : zrel_evaluated()) {
            const char *kind = n.kind == zrel_notification::ADDED     ? "+"
                               : n.kind == zrel_notification::REMOVED ? "-"
                                                                      : "~";
            // Modified notifications are left out, so the table lists only what appeared or
            // vanished, such as "+new" or "-G".
            if (n.kind != zrel_notification::MODIFIED)
                text += std::string(text.empty() ? "" : " ") + kind + name_of(n.object);
        }
        return text;
    }

    com_ptr<IUnknown> document_, owner_, master_, group_, view_;
    com_ptr<IZPersistManager> manager_;
    com_ptr<IZSelectSet> selection_;
    // The keys are raw pointers without a reference; graphics_ and group_ keep those objects
    // alive.
    std::map<IUnknown *, std::string> names_;
    std::map<std::string, com_ptr<test_graphic>> graphics_;
};

struct scenario {
    // Shown through SCOPED_TRACE, so a failure names the row it came from.
    const char *title;
    // Names in the order of selecting, which matters to the commands: adding to a group prefers a
    // group in first place.
    std::vector<std::string> selected;
    const CLSID *command;
    // Only the expected answer of ZDllCommandActive. The command is run in either case, so a row
    // with false also checks that WakeUp copes with an unsuitable selection.
    bool offered;
    // Compared with contents() literally, including spaces and member order.
    const char *after;
    const char *added_or_removed; // the added (+) and removed (-) notifications in order
};

// Each row starts from owner [a b c G] with G [m1 m2]. "ungroup" with G and c appends m1 and m2 to
// the owner and then takes G out, giving [a b c m1 m2]; the freed members take G's place in the
// selection, before c. In "remove the last members" G is reported removed but still listed,
// because that command does not take the emptied group out of its owner. "later past the overlap"
// moves a behind b, the first later object whose box meets its own.
const scenario scenarios[] = {
    {"make from two",
     {"a", "b"},
     &CLSID_ZMakeGroupCommand,
     true,
     "owner [c G new] G [m1 m2] new [a b] selected [new]",
     "+new"},
    {"make from one group", {"G"}, &CLSID_ZMakeGroupCommand, false, "owner [a b c G] G [m1 m2] selected [G]", ""},
    {"make from one graphic",
     {"c"},
     &CLSID_ZMakeGroupCommand,
     true,
     "owner [a b G new] G [m1 m2] new [c] selected [new]",
     "+new"},
    {"make from nothing", {}, &CLSID_ZMakeGroupCommand, false, "owner [a b c G] G [m1 m2] selected []", ""},
    {"add to a first group", {"G", "a"}, &CLSID_ZAddToGroupCommand, true, "owner [b c G] G [m1 m2 a] selected [G]", ""},
    {"add to the only group",
     {"a", "G", "c"},
     &CLSID_ZAddToGroupCommand,
     true,
     "owner [b G] G [m1 m2 a c] selected [G]",
     ""},
    {"add without a group",
     {"a", "b"},
     &CLSID_ZAddToGroupCommand,
     false,
     "owner [a b c G] G [m1 m2] selected [a b]",
     ""},
    {"add one", {"G"}, &CLSID_ZAddToGroupCommand, false, "owner [a b c G] G [m1 m2] selected [G]", ""},
    {"remove a member", {"m1"}, &CLSID_ZRemoveFromGroupCommand, true, "owner [a b c G m1] G [m2] selected []", ""},
    {"remove the last members",
     {"m1", "m2"},
     &CLSID_ZRemoveFromGroupCommand,
     true,
     "owner [a b c G m1 m2] G [] selected []",
     "-G"},
    {"remove a top graphic", {"a"}, &CLSID_ZRemoveFromGroupCommand, false, "owner [a b c G] G [m1 m2] selected []", ""},
    {"ungroup", {"G", "c"}, &CLSID_ZUngroupCommand, true, "owner [a b c m1 m2] G [] selected [m1 m2 c]", "-G"},
    {"ungroup no group", {"a"}, &CLSID_ZUngroupCommand, false, "owner [a b c G] G [m1 m2] selected [a]", ""},
    {"to the end", {"a"}, &CLSID_ZMoveToEndCommand, true, "owner [b c G a] G [m1 m2] selected [a]", ""},
    {"to the end, two", {"b", "a"}, &CLSID_ZMoveToEndCommand, true, "owner [c G a b] G [m1 m2] selected [b a]", ""},
    {"to the start", {"c", "G"}, &CLSID_ZMoveToStartCommand, true, "owner [c G a b] G [m1 m2] selected [c G]", ""},
    {"later past the overlap", {"a"}, &CLSID_ZMoveLaterCommand, true, "owner [b a c G] G [m1 m2] selected [a]", ""},
    {"later, nothing overlaps", {"c"}, &CLSID_ZMoveLaterCommand, true, "owner [a b c G] G [m1 m2] selected [c]", ""},
    {"earlier before the overlap",
     {"G"},
     &CLSID_ZMoveEarlierCommand,
     true,
     "owner [a G b c] G [m1 m2] selected [G]",
     ""},
    {"earlier, nothing overlaps",
     {"c"},
     &CLSID_ZMoveEarlierCommand,
     true,
     "owner [a b c G] G [m1 m2] selected [c]",
     ""},
    {"reorder across owners",
     {"a", "m1"},
     &CLSID_ZMoveToEndCommand,
     true,
     "owner [a b c G] G [m1 m2] selected [a m1]",
     ""},
    {"reorder nothing", {}, &CLSID_ZMoveToStartCommand, false, "owner [a b c G] G [m1 m2] selected []", ""},
};

TEST_F(GroupCommands, ScenarioTable) {
    auto active = reinterpret_cast<ZDllCommandActiveFn>(GetProcAddress(groupcmd_module(), "ZDllCommandActive"));
    ASSERT_TRUE(active);
    for (const scenario &s : scenarios) {
        SCOPED_TRACE(s.title);
        // GoogleTest has already called SetUp once, and the previous row changed the document, so
        // each row rebuilds it from nothing.
        TearDown();
        SetUp();
        for (const std::string &name : s.selected)
            ASSERT_EQ(selection_->AddObject(named(name)), S_OK);
        com_ptr<IZViewContext> context = query<IZViewContext>(view_.get(), IID_IZViewContext);
        // Asked before the command runs, because WakeUp changes the selection that the answer
        // depends on.
        EXPECT_EQ(active(nullptr, nullptr, context.get(), s.command, nullptr, nullptr, nullptr, nullptr, nullptr),
                  s.offered ? TRUE : FALSE);

        com_ptr<IZCommand> command;
        ASSERT_EQ(CoCreateInstance(*s.command, nullptr, CLSCTX_INPROC_SERVER, IID_IZCommand, command.put_void()), S_OK);
        // Gives the command its document and view, from which WakeUp later gets the select set and
        // the active owner.
        ASSERT_EQ(command->Init(document_.get(), view_.get(), nullptr), S_OK);
        ULONG type = 0, flags = 0;
        EXPECT_EQ(command->GetProperties(&type, &flags), S_OK);
        EXPECT_EQ(type, 1u);
        // S_OK is expected in rows that are not offered too: an unsuitable selection is no error.
        EXPECT_EQ(command->WakeUp(0), S_OK);
        EXPECT_EQ(command->Sleep(0), S_OK);
        // Released before the checks, so nothing the command still held can affect them.
        command = nullptr;
        // Evaluates whatever is still pending; a command that returned early has not called this
        // itself.
        ZRelRecompute();
        EXPECT_EQ(contents(), s.after);
        EXPECT_EQ(notifications(), s.added_or_removed);
    }
}

TEST_F(GroupCommands, OfferedWithoutContextAndForOtherClasses) {
    auto active = reinterpret_cast<ZDllCommandActiveFn>(GetProcAddress(groupcmd_module(), "ZDllCommandActive"));
    CLSID other = CLSID_ZGroup;
    // The selection is empty, so with a context this command would be refused; TRUE shows that a
    // missing context is decided first.
    EXPECT_EQ(active(nullptr, nullptr, nullptr, &CLSID_ZMakeGroupCommand, nullptr, nullptr, nullptr, nullptr, nullptr),
              TRUE);
    com_ptr<IZViewContext> context = query<IZViewContext>(view_.get(), IID_IZViewContext);
    // A class that is none of the eight is offered whatever the selection holds.
    EXPECT_EQ(active(nullptr, nullptr, context.get(), &other, nullptr, nullptr, nullptr, nullptr, nullptr), TRUE);
}

TEST_F(GroupCommands, FactoryAndUnloading) {
    com_ptr<IClassFactory> factory;
    auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void **)>(
        GetProcAddress(groupcmd_module(), "DllGetClassObject"));
    // The class is registered, but it is not in this module's table, so the module has to refuse
    // it.
    EXPECT_EQ(get(CLSID_ZGroup, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
    // The class is known here, but the object asked for is its factory, which has no command
    // interface.
    EXPECT_EQ(get(CLSID_ZMakeGroupCommand, IID_IZCommand, factory.put_void()), E_NOINTERFACE);
    ASSERT_EQ(get(CLSID_ZMakeGroupCommand, IID_IClassFactory, factory.put_void()), S_OK);
    counting_outer outer;
    com_ptr<IUnknown> inner;
    // COM lets an aggregated object be created only through IID_IUnknown, since the outer object
    // needs the inner one's own IUnknown to control it; any other interface must fail.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IZCommand, inner.put_void()), E_NOINTERFACE);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, inner.put_void()), S_OK);
    outer.inner = inner;
    com_ptr<IZCommand> command = query<IZCommand>(&outer, IID_IZCommand);
    ASSERT_TRUE(command);
    // An aggregated command must give the outer object as its identity, or the two would look like
    // separate objects.
    EXPECT_EQ(query<IUnknown>(command.get(), IID_IUnknown).get(), static_cast<IUnknown *>(&outer));
    EXPECT_EQ(server_can_unload(groupcmd_module()), S_FALSE);
    // All three references have to go before the command is destroyed and leaves the module's
    // object count.
    command = nullptr;
    outer.inner = nullptr;
    inner = nullptr;
    // An unlock without an earlier lock is refused, so the lock count cannot fall below zero.
    EXPECT_EQ(factory->LockServer(FALSE), E_UNEXPECTED);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(server_can_unload(groupcmd_module()), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // The factory is still held here, so the answer also shows that a factory reference alone does
    // not keep the module loaded; only commands and locks do in this test.
    EXPECT_EQ(server_can_unload(groupcmd_module()), S_OK);
}

} // namespace
