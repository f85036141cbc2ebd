/*
 * Covers Guid parsing and the creation of objects by class id. A ClassObjectTable maps a Guid to a
 * factory, and createInstance builds the object and asks its findInterface for the wanted
 * interface. Greeter holds an ApplicationLock while it lives, so the lock's count shows when an
 * object is really gone.
 */
#include "platform/ClassObjects.h"

#include <gtest/gtest.h>

namespace calden {
namespace {

constexpr Guid kGreeterClass = MakeGuid("{11111111-2222-3333-4444-555555555555}");

class IGreeter {
public:
    static constexpr Guid kIid = MakeGuid("{AAAAAAAA-0000-0000-0000-000000000001}");
    virtual ~IGreeter() = default;
    virtual int greet() = 0;
};

class IHidden {
public:
    static constexpr Guid kIid = MakeGuid("{AAAAAAAA-0000-0000-0000-000000000002}");
    virtual ~IHidden() = default;
};

// Answers IGreeter only, although it implements IHidden too; holds the application lock while
// alive.
class Greeter : public ComObject, public IGreeter, public IHidden {
public:
    explicit Greeter(ApplicationLock& lock) : hold_(lock) {}
    int greet() override { return 42; }
    void* findInterface(const Guid& iid) override {
        // The cast comes before the conversion to void*, because the IGreeter part need not start
        // where the Greeter does; the caller gets back a bare address.
        return iid == IGreeter::kIid ? static_cast<IGreeter*>(this) : nullptr;
    }

private:
    ApplicationLock::Holder hold_;
};

TEST(Guid, ParsesAndPrintsInBracesUpperCase) {
    const auto guid = Guid::parse("{b55018d9-a650-4d61-a0db-78f1be0fb279}");
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->toString(), "{B55018D9-A650-4D61-A0DB-78F1BE0FB279}");
    EXPECT_EQ(Guid::parse("B55018D9-A650-4D61-A0DB-78F1BE0FB279"), guid);
    // The refused texts are one digit short, have a plus for a dash, and start with G, which is no
    // hex digit.
    EXPECT_FALSE(Guid::parse("{B55018D9-A650-4D61-A0DB-78F1BE0FB27}"));
    EXPECT_FALSE(Guid::parse("{B55018D9+A650-4D61-A0DB-78F1BE0FB279}"));
    EXPECT_FALSE(Guid::parse("{G55018D9-A650-4D61-A0DB-78F1BE0FB279}"));
}

TEST(ClassObjectTable, CreatesByClassAndAnswersOnlyOfferedInterfaces) {
    ApplicationLock lock;
    ClassObjectTable table;
    // The factory keeps a reference to lock, so lock is declared before the table and outlives it.
    table.registerClass(kGreeterClass, [&lock] { return std::make_shared<Greeter>(lock); });

    std::shared_ptr<IGreeter> greeter;
    ASSERT_EQ(table.createInstance(kGreeterClass, &greeter), S_OK);
    EXPECT_EQ(greeter->greet(), 42);
    EXPECT_EQ(lock.count(), 1);

    std::shared_ptr<IHidden> hidden;
    EXPECT_EQ(table.createInstance(kGreeterClass, &hidden), E_NOINTERFACE);
    EXPECT_FALSE(hidden);
    EXPECT_EQ(lock.count(), 1) << "the refused object is released at once";

    // An interface pointer keeps its object (and the lock) alive.
    std::shared_ptr<IGreeter> copy = greeter;
    // The copy still shares ownership, so the count stays at 1 until it is reset too.
    greeter.reset();
    EXPECT_EQ(lock.count(), 1);
    copy.reset();
    EXPECT_EQ(lock.count(), 0);
}

TEST(ClassObjectTable, UnknownOrRevokedClassIsNotRegistered) {
    ApplicationLock lock;
    ClassObjectTable table;
    std::shared_ptr<IGreeter> greeter;
    EXPECT_EQ(table.createInstance(kGreeterClass, &greeter), REGDB_E_CLASSNOTREG);

    table.registerClass(kGreeterClass, [&lock] { return std::make_shared<Greeter>(lock); });
    table.revokeClass(kGreeterClass);
    EXPECT_EQ(table.createInstance(kGreeterClass, &greeter), REGDB_E_CLASSNOTREG);
    // A null target is reported ahead of the revoked class. The interface is spelled out because
    // nullptr gives nothing to deduce it from.
    EXPECT_EQ(table.createInstance<IGreeter>(kGreeterClass, nullptr), E_POINTER);
}

} // namespace
} // namespace calden
