/*
 * Exercises the catalogue module registry through fakes: the search for an open connection and the
 * closing of what is registered. The fixture puts one fake in each slot, and the fakes append to
 * one shared log, so tests can compare call order as well as results. The open flag of a fake
 * plays the connection state, which a test sets before calling the registry.
 */
#include "common/ddbmanager.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <array>
#include <stdexcept>

namespace {

class FakeModule final : public TkrCatalogueModule
{
public:
    FakeModule(QString name, QStringList *log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    QString name() const override { return m_name; }
    bool Connected() const override
    {
        m_log->append(QStringLiteral("test ") + m_name);
        return open;
    }
    void Disconnect() override
    {
        m_log->append(QStringLiteral("close ") + m_name);
        // Throws before open is cleared, so a fake whose close fails still counts as connected
        // afterwards.
        if (failOnClose)
            throw std::runtime_error("close failed");
        open = false;
    }

    bool open = false;
    bool failOnClose = false;

private:
    QString m_name;
    QStringList *m_log; // not owned
};

class DdbManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *names[] = {"Oracle", "SQLServer", "PostgreSQL", "MySQL", "DB2", "HiRDB", "Symfoware"};
        // The names must follow the slot numbers, because module() finds a fake by slot: index 4
        // has to be "DB2". Registration hands over a raw pointer while the array keeps ownership.
        for (int i = 0; i < kCatalogueSlotCount; ++i) {
            modules[i] = std::make_unique<FakeModule>(QString::fromLatin1(names[i]), &log);
            RegisterCatalogueModule(static_cast<TkrCatalogueSlot>(i), modules[i].get());
        }
    }
    // The registry outlives the test, so the slots are emptied before the fakes are destroyed and
    // no dangling pointer stays behind.
    void TearDown() override
    {
        for (int i = 0; i < kCatalogueSlotCount; ++i)
            RegisterCatalogueModule(static_cast<TkrCatalogueSlot>(i), nullptr);
    }
    FakeModule &module(TkrCatalogueSlot slot) { return *modules[static_cast<int>(slot)]; }

    QStringList log;
    std::array<std::unique_ptr<FakeModule>, kCatalogueSlotCount> modules;
};

TEST_F(DdbManagerTest, NothingOpenTestsAllSevenInOrder)
{
    EXPECT_FALSE(IsAnyConnected());
    EXPECT_EQ(log, QStringList({"test Oracle", "test SQLServer", "test PostgreSQL", "test MySQL", "test DB2",
                                "test HiRDB", "test Symfoware"}));
}

TEST_F(DdbManagerTest, OnlyDb2OpenStopsAtTheFifthAndIsClosed)
{
    module(TkrCatalogueSlot::DB2).open = true;
    EXPECT_TRUE(IsAnyConnected());
    // The search ends at the first open module, so HiRDB and Symfoware are not asked.
    EXPECT_EQ(log.size(), 5);
    EXPECT_EQ(log.last(), "test DB2");

    log.clear();
    DisconnectAll();
    EXPECT_EQ(log, QStringList({"close Oracle", "close SQLServer", "close PostgreSQL", "close MySQL",
                                "close DB2", "close HiRDB", "close Symfoware"}));
    EXPECT_FALSE(IsAnyConnected());
}

TEST_F(DdbManagerTest, AFailingModuleDoesNotLeaveTheLaterOnesOpen)
{
    for (auto &m : modules)
        m->open = true;
    module(TkrCatalogueSlot::PostgreSQL).failOnClose = true;

    EXPECT_NO_THROW(DisconnectAll());
    for (int i = 0; i < kCatalogueSlotCount; ++i) {
        const bool shouldStayOpen = i == static_cast<int>(TkrCatalogueSlot::PostgreSQL);
        EXPECT_EQ(modules[i]->open, shouldStayOpen) << modules[i]->name().toStdString();
    }
    // PostgreSQL threw while closing and is still open, so the search finds it.
    EXPECT_TRUE(IsAnyConnected());
}

TEST_F(DdbManagerTest, EmptySlotsAreSkipped)
{
    RegisterCatalogueModule(TkrCatalogueSlot::Oracle, nullptr);
    RegisterCatalogueModule(TkrCatalogueSlot::Symfoware, nullptr);
    module(TkrCatalogueSlot::HiRDB).open = true;
    EXPECT_TRUE(IsAnyConnected());
    DisconnectAll();
    EXPECT_FALSE(IsAnyConnected());
    EXPECT_FALSE(log.contains("close Oracle"));
    EXPECT_EQ(CatalogueModule(TkrCatalogueSlot::HiRDB), modules[5].get());
}

} // namespace
