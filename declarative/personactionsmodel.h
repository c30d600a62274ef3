// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QScopedPointer>
#include <QtQml/qqmlregistration.h>

namespace Amicor
{
class PersonActionsModelPrivate;

/*!
    QML type `PersonActions`: the actions of one person, one row each. The rows are the
    actions that the action plug-ins offer for the person or contact personUri (chat,
    call, e-mail, ...), rebuilt with a model reset whenever a contact of the person
    changes. triggerAction(row) starts one.

    \code{.qml}
    ListView {
        model: PersonActions { id: actions; personUri: person.personUri }
        delegate: Button {
            required property int index
            required property string display
            text: display
            onClicked: actions.triggerAction(index)
        }
    }
    \endcode

    Besides Role, rows answer Qt's "display" (the text), "decoration" (the QIcon) and
    "toolTip". The actions are children of the model and stay alive, also after a
    rebuild, until it is destroyed. The model lives on the QML engine's (GUI) thread,
    where triggering runs the action's handlers at once.

    \ingroup qmltypes
*/
class PersonActionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PersonActions)
    //! The number of rows (see count()).
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    //! The person URI or contact URI whose actions are listed; "" at first (see setPersonUri()).
    Q_PROPERTY(QString personUri READ personUri WRITE setPersonUri NOTIFY personChanged)
public:
    //! The roles of data() beyond Qt's, with the names that roleNames() gives for QML.
    enum Role {
        IconNameRole = Qt::UserRole + 1, //!< "iconName": the theme name of the action's icon
        ActionRole,                      //!< "action": the QAction itself
        ActionTypeRole,                  //!< "actionType": the ActionType its plug-in gave it; invalid when it gave none
    };
    Q_ENUM(Role)

    //! An empty list; the engine passes no parent.
    explicit PersonActionsModel(QObject *parent = nullptr);
    ~PersonActionsModel() override;

    //! The number of actions under the root; 0 under a row.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    //! The value of \a role for the action of the row; an invalid QVariant for other roles and bad indexes.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! Qt's role names plus those of Role.
    QHash<int, QByteArray> roleNames() const override;

    //! The URI last set; empty at first.
    QString personUri() const;
    //! Lists the actions for \a uri from now on, with one model reset; "" empties the list. The URI listed already changes nothing.
    void setPersonUri(const QString &uri);

    //! The number of rows; 0 when no plug-in offers an action for the person.
    int count() const;

    //! Triggers the action of \a row; a row outside the list only warns. See actionFailed().
    Q_INVOKABLE void triggerAction(int row) const;

Q_SIGNALS:
    //! personUri changed; the list was rebuilt before.
    void personChanged();
    //! The number of rows changed, also when a change of the person rebuilt the list.
    void countChanged();
    /*!
        The action of \a row, just triggered, could not do its work (for example no
        application opens its link); \a message says so, translated, for the window.
    */
    void actionFailed(int row, const QString &message) const;

private:
    Q_DISABLE_COPY(PersonActionsModel)
    QScopedPointer<PersonActionsModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonActionsModel)
};

} // namespace Amicor
