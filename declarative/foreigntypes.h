// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The core's types as QML sees them. The core library knows nothing of QML, so its
// classes are declared to the QML type system here, through empty wrappers that only
// carry the declarations; they are never instantiated.

#include <persondata.h>
#include <personsmodel.h>
#include <personssortfilterproxymodel.h>

#include <QtQml/qqml.h>

/*!
    Amicor::PersonData in QML: a type without a name, that QML cannot create. The
    `person` property of a `PersonData` element (DeclarativePersonData) hands one out,
    whose properties and invokable methods QML reads.

    \ingroup qmltypes
*/
struct PersonDataForeign {
    Q_GADGET
    QML_FOREIGN(Amicor::PersonData)
    QML_ANONYMOUS
};

/*!
    QML type `PersonsModel`: Amicor::PersonsModel, with its role names ("display",
    "decoration", "personUri", "phoneNumber", "photoImageProviderUri", ...), its
    `isInitialized` property and `get(row, role)`.

    \ingroup qmltypes
*/
struct PersonsModelForeign {
    Q_GADGET
    QML_FOREIGN(Amicor::PersonsModel)
    QML_NAMED_ELEMENT(PersonsModel)
};

/*!
    QML type `PersonsSortFilterProxyModel`: Amicor::PersonsSortFilterProxyModel, a
    PersonsModel sorted and filtered for a view.

    \ingroup qmltypes
*/
struct PersonsSortFilterProxyModelForeign {
    Q_GADGET
    QML_FOREIGN(Amicor::PersonsSortFilterProxyModel)
    QML_NAMED_ELEMENT(PersonsSortFilterProxyModel)
};
