// SPDX-License-Identifier: LGPL-2.1-or-later
// Lists the persons that the installed data-source plug-ins provide.
#include <Amicor/abstractcontact.h>
#include <Amicor/basepersonsdatasource.h>
#include <Amicor/personpluginmanager.h>
#include <Amicor/personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const QList<Amicor::BasePersonsDataSource *> sources = Amicor::PersonPluginManager::dataSourcePlugins();
    for (Amicor::BasePersonsDataSource *source : sources)
        out << "source " << source->sourceIdentifier() << Qt::endl;

    Amicor::PersonsModel model;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(Amicor::PersonsModel::PersonUriRole).toString() << ' '
            << model.index(row, 0).data().toString() << Qt::endl;
    out << Amicor::AbstractContact::NameProperty << Qt::endl;
    return 0;
}
