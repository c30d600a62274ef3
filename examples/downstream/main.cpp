// SPDX-License-Identifier: LGPL-2.1-or-later
// Lists the persons that the installed data-source plug-ins provide, and builds the
// widgets over them.
#include <Amicor/abstractcontact.h>
#include <Amicor/basepersonsdatasource.h>
#include <Amicor/mergedialog.h>
#include <Amicor/persondetailsview.h>
#include <Amicor/personpluginmanager.h>
#include <Amicor/personsmodel.h>

#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>

// Prints a line per data source, then the URI and display text of each person, and ends by
// building two widgets that are never shown. The event loop isn't started, so the rows printed are
// those the model holds right after its construction.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);

    const QList<Amicor::BasePersonsDataSource *> sources = Amicor::PersonPluginManager::dataSourcePlugins();
    for (Amicor::BasePersonsDataSource *source : sources)
        out << "source " << source->sourceIdentifier() << Qt::endl;

    Amicor::PersonsModel model;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(Amicor::PersonsModel::PersonUriRole).toString() << ' '
            << model.index(row, 0).data().toString() << Qt::endl;
    out << Amicor::AbstractContact::NameProperty << Qt::endl;

    Amicor::PersonDetailsView view;
    Amicor::MergeDialog dialog;
    // Declared after the model, the dialog is destroyed before it, so this pointer stays valid for
    // the dialog's whole life.
    dialog.setPersonsModel(&model);
    out << "widgets " << view.metaObject()->className() << ' ' << dialog.windowTitle() << Qt::endl;
    return 0;
}
