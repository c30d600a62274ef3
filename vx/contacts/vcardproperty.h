// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcontacts_export.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace VxContacts
{
/*!
    One content line of a card that the address-book entry does not interpret
    (ADR, BDAY, URL, X-... and the like), kept so that writing the entry out again
    loses nothing.

    name() and the parameter names are upper case. value() is the value as a vCard 3.0
    line would carry it: unfolded, transfer encoding undone (quoted-printable), converted
    from its charset, but with its backslash escapes and its ',' and ';' separators as
    written, since only the owner of the property knows its structure. A base64 value
    stays base64 text, with the parameter ENCODING=b. Use it on any thread, one copy per
    thread.
*/
class VXCONTACTS_EXPORT VCardProperty
{
    Q_GADGET
    //! The line's group (see group()).
    Q_PROPERTY(QString group READ group WRITE setGroup)
    //! The line's name (see name()).
    Q_PROPERTY(QString name READ name WRITE setName)
    //! The line's value (see value()).
    Q_PROPERTY(QString value READ value WRITE setValue)
public:
    //! The kept lines of an entry, in the order of the card.
    using List = QList<VCardProperty>;
    //! Parameter name (upper case) to its values, in the order written.
    using Parameters = QMap<QString, QStringList>;

    //! An empty line: isEmpty() is true.
    VCardProperty() = default;
    //! A line named \a name (stored in upper case) with \a value.
    VCardProperty(const QString &name, const QString &value);

    //! The group of the line ("item1" in "item1.X-ABLABEL"), or empty.
    QString group() const { return m_group; }
    //! Sets the group; empty for none.
    void setGroup(const QString &group) { m_group = group; }

    //! The name in upper case ("ADR", "X-ABLABEL"); empty for an empty line.
    QString name() const { return m_name; }
    //! Sets the name; it is stored in upper case.
    void setName(const QString &name);

    //! The value, as described above.
    QString value() const { return m_value; }
    //! Sets the value, with its escapes as a vCard 3.0 line carries them.
    void setValue(const QString &value) { m_value = value; }

    //! All parameters; empty when the line has none.
    Parameters parameters() const;
    //! Replaces the parameters; names are stored in upper case, empty values are dropped.
    void setParameters(const Parameters &parameters);
    //! The values of one parameter; \a name is compared without regard to case.
    QStringList parameter(const QString &name) const;
    //! Adds \a value to the parameter \a name, whose name is stored in upper case.
    void addParameter(const QString &name, const QString &value);
    //! True when the line has any parameter.
    bool hasParameters() const { return !m_parameters.isEmpty(); }

    //! True for a line without a name.
    bool isEmpty() const { return m_name.isEmpty(); }

    //! Equal group, name, value and parameters.
    bool operator==(const VCardProperty &other) const
    {
        return m_name == other.m_name && m_group == other.m_group && m_value == other.m_value
            && m_parameters == other.m_parameters;
    }
    //! Not operator==().
    bool operator!=(const VCardProperty &other) const { return !(*this == other); }

private:
    friend class Addressee;
    friend class AddresseePrivate;

    QString m_group;
    QString m_name;
    QString m_value;
    // The parameters in the form they are written in ("ENCODING=b;TYPE=GIF"): one string
    // instead of a map of lists keeps the thousands of kept lines of an address book small.
    QString m_parameters;
};

} // namespace VxContacts

Q_DECLARE_TYPEINFO(VxContacts::VCardProperty, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(VxContacts::VCardProperty)
