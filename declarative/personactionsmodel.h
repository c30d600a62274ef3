// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QScopedPointer>
#include <QtQml/qqmlregistration.h>

namespace Amicor
{
class PersonActionsModelPrivate;

/*!
    PersonActions in QML: the actions that the action plug-ins offer for the person or
    contact personUri (chat, call, e-mail, ...), one row each, rebuilt with a model reset
    whenever a contact of the person changes. triggerAction(row) starts one.

    \qml
    ListView {
        model: PersonActions { id: actions; personUri: person.personUri }
        delegate: Button {
            required property int index
            required property string display
            text: display
            onClicked: actions.triggerAction(index)
        }
    }
    \endqml
*/
class PersonActionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PersonActions)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString personUri READ personUri WRITE setPersonUri NOTIFY personChanged)
public:
    enum Role {
        IconNameRole = Qt::UserRole + 1, //!< "iconName": the theme name of the action's icon
        ActionRole,                      //!< "action": the QAction itself
        ActionTypeRole,                  //!< "actionType": the ActionType its plug-in gave it
    };
    Q_ENUM(Role)

    explicit PersonActionsModel(QObject *parent = nullptr);
    ~PersonActionsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString personUri() const;
    //! Lists the actions for \a uri from now on; "" empties the list.
    void setPersonUri(const QString &uri);

    int count() const;

    //! Triggers the action of \a row; a row outside the list only warns.
    Q_INVOKABLE void triggerAction(int row) const;

Q_SIGNALS:
    void personChanged();
    //! The number of rows changed, also when a change of the person rebuilt the list.
    void countChanged();

private:
    Q_DISABLE_COPY(PersonActionsModel)
    QScopedPointer<PersonActionsModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonActionsModel)
};

} // namespace Amicor
