// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personactionsmodel.h"

#include <personactions.h>
#include <persondata.h>

#include <QtGui/QAction>

namespace Amicor
{

// Lists the actions of one person as rows of QAction pointers. Setting a URI creates a PersonData
// for it, whose dataChanged signal runs reloadActions(); that asks actionsForPerson() for a new
// list and swaps it in through resetActions(), the one place that writes the list. data() and
// triggerAction() only read it. The URI must be stored before a reload, which takes it from
// personUri.
class PersonActionsModelPrivate
{
public:
    explicit PersonActionsModelPrivate(PersonActionsModel *model)
        : q_ptr(model)
    {
    }

    // Replaces the rows with a reset. The previous actions are not deleted: QML may
    // still hold them through the "action" role, and they die with the model.
    template<typename Fill>
    void resetActions(Fill fill)
    {
        Q_Q(PersonActionsModel);
        // The old size is kept so that countChanged follows only a real difference: 3 actions
        // replaced by 3 others give a reset alone, 3 replaced by 2 also give the signal, sent
        // after endResetModel() so that handlers read the new count.
        const qsizetype before = actions.size();
        q->beginResetModel();
        actions = fill();
        q->endResetModel();
        if (actions.size() != before)
            Q_EMIT q->countChanged();
    }

    void reloadActions()
    {
        resetActions([this] { return actionsForPerson(personUri, q_ptr); });
    }

    QList<QAction *> actions;
    QString personUri;
    // A child of the model, replaced with each new URI and null while the URI is empty.
    PersonData *person = nullptr;

    PersonActionsModel *const q_ptr;
    Q_DECLARE_PUBLIC(PersonActionsModel)
};

PersonActionsModel::PersonActionsModel(QObject *parent)
    : QAbstractListModel(parent)
    , d_ptr(new PersonActionsModelPrivate(this))
{
}

PersonActionsModel::~PersonActionsModel() = default;

int PersonActionsModel::rowCount(const QModelIndex &parent) const
{
    Q_D(const PersonActionsModel);
    return parent.isValid() ? 0 : int(d->actions.size());
}

QVariant PersonActionsModel::data(const QModelIndex &index, int role) const
{
    Q_D(const PersonActionsModel);
    Q_ASSERT(index.isValid() ? index.model() == this : true);
    if (!index.isValid() || index.row() >= d->actions.size())
        return {};
    QAction *action = d->actions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return action->text();
    case Qt::DecorationRole:
        return action->icon();
    case Qt::ToolTipRole:
        return action->toolTip();
    case IconNameRole:
        return action->icon().name();
    case ActionRole:
        return QVariant::fromValue<QObject *>(action);
    case ActionTypeRole:
        return action->property("actionType");
    }
    return {};
}

QHash<int, QByteArray> PersonActionsModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractListModel::roleNames();
    roles.insert(IconNameRole, QByteArrayLiteral("iconName"));
    roles.insert(ActionRole, QByteArrayLiteral("action"));
    roles.insert(ActionTypeRole, QByteArrayLiteral("actionType"));
    return roles;
}

QString PersonActionsModel::personUri() const
{
    Q_D(const PersonActionsModel);
    return d->personUri;
}

void PersonActionsModel::setPersonUri(const QString &uri)
{
    Q_D(PersonActionsModel);
    if (uri == d->personUri)
        return;
    // Deleting the old person also ends its connection, so a later change of it cannot rebuild the
    // list of the new URI.
    delete d->person;
    d->person = nullptr;
    d->personUri = uri;
    if (uri.isEmpty()) {
        d->resetActions([] { return QList<QAction *>(); });
    } else {
        d->person = new PersonData(uri, this);
        connect(d->person, &PersonData::dataChanged, this, [d] { d->reloadActions(); });
        d->reloadActions();
    }
    Q_EMIT personChanged();
}

int PersonActionsModel::count() const
{
    return rowCount();
}

void PersonActionsModel::triggerAction(int row) const
{
    Q_D(const PersonActionsModel);
    if (row < 0 || row >= d->actions.size()) {
        qWarning() << "no action in row" << row << ". Actions available:" << d->actions.size();
        return;
    }
    QAction *action = d->actions.at(row);
    // Handlers run inside this call and may rebuild the list. The local pointer stays usable
    // because a reset deletes no action, and row still means the row that was asked for.
    action->activate(QAction::Trigger);
    // Action plug-ins that can tell leave a "failure" text on the action they ran.
    const QString failure = action->property("failure").toString();
    if (!failure.isEmpty())
        Q_EMIT actionFailed(row, failure);
}

} // namespace Amicor
