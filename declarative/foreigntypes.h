// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The core's types as QML sees them. The core library knows nothing of QML, so its
// classes are declared to the QML type system here, through empty wrappers that only
// carry the declarations; they are never instantiated.

#include <persondata.h>
#include <personsmodel.h>
#include <personssortfilterproxymodel.h>

#include <QtQml/qqml.h>

// Not creatable: a PersonData element's "person" property hands one out.
struct PersonDataForeign {
    Q_GADGET
    QML_FOREIGN(Amicor::PersonData)
    QML_ANONYMOUS
};

struct PersonsModelForeign {
    Q_GADGET
    QML_FOREIGN(Amicor::PersonsModel)
    QML_NAMED_ELEMENT(PersonsModel)
};

struct PersonsSortFilterProxyModelForeign {
    Q_GADGET
    QML_FOREIGN(Amicor::PersonsSortFilterProxyModel)
    QML_NAMED_ELEMENT(PersonsSortFilterProxyModel)
};
