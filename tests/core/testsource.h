// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The data source that the test plug-ins of this folder make. The plug-ins live in their
// own files, so it reports what happens to it through dynamic properties of the
// application object, which the test and the plug-ins share.

#include <allcontactsmonitor.h>
#include <basepersonsdatasourcev2.h>

#include <QtCore/QCoreApplication>

#include <cstdio>

inline void countTestEvent(const char *name)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(name, app->property(name).toInt() + 1);
}

class TestSourceMonitor : public Amicor::AllContactsMonitor
{
public:
    TestSourceMonitor() { emitInitialFetchComplete(true); }
};

class TestSource : public Amicor::BasePersonsDataSourceV2
{
public:
    // \a tag names the maker (a plug-in file, or the test) in reports.
    TestSource(const QString &id, const QString &tag, QObject *parent)
        : BasePersonsDataSourceV2(parent)
        , m_id(id)
    {
        setObjectName(tag);
        countTestEvent("testSourcesMade");
    }

    ~TestSource() override
    {
        countTestEvent("testSourcesDeleted");
        // Read by the exit test, which runs after QCoreApplication is gone.
        if (qEnvironmentVariableIsSet("AMICOR_TEST_REPORT_DELETION")) {
            std::fprintf(stdout, "deleted %s\n", qPrintable(objectName()));
            std::fflush(stdout);
        }
    }

    QString sourceIdentifier() const override { return m_id; }

    bool addContact(const QVariantMap &properties) override
    {
        Q_UNUSED(properties)
        setProperty("addContactCalls", property("addContactCalls").toInt() + 1);
        return false;
    }

    bool deleteContact(const QString &contactUri) override
    {
        Q_UNUSED(contactUri)
        setProperty("deleteContactCalls", property("deleteContactCalls").toInt() + 1);
        return false;
    }

protected:
    Amicor::AllContactsMonitor *createGlobalMonitor() override { return new TestSourceMonitor; }

private:
    QString m_id;
};
