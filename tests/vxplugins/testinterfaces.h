// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QObject>

// Interfaces that the factory tests ask for: an abstract base, a class derived from it that leaves
// greeting() pure, and a QObject unrelated to both.
class TestInterface : public QObject
{
    Q_OBJECT
public:
    explicit TestInterface(QObject *parent = nullptr);
    virtual QString greeting() const = 0;
};

class TestDerivedInterface : public TestInterface
{
    Q_OBJECT
public:
    explicit TestDerivedInterface(QObject *parent = nullptr);
};

class UnrelatedInterface : public QObject
{
    Q_OBJECT
public:
    explicit UnrelatedInterface(QObject *parent = nullptr);
};
