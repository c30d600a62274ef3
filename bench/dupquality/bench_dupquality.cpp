// SPDX-License-Identifier: LGPL-2.1-or-later
// The duplicate rules' quality on a generated book whose truth is known (TruthBook): for
// each set of rules, the pairs the finder proposes are scored against the people the
// cards belong to. Recall counts the pairs of one person's cards that share something a
// reader would accept (their own number, their own address, their full name in any
// spelling); wrong pairs are split into namesakes (people of one name), cards of
// different people written alike ("Mia" and "Mia", which the name rules pair by their
// definition) and the traps the rules promise to keep apart (spouses' landlines and
// family addresses, a firm's switchboard and office address, one family name and initial). Also times each search against the load of the same run.
//
//   bench_dupquality [--people N]   (default 1300)

#include "truthbook.h"

#include <benchsupport.h>
#include <datahome.h>

#include <duplicatesfinder.h>
#include <match.h>
#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <cstdio>
#include <memory>

using namespace Amicor;
using namespace AmicorBench;

namespace
{
struct RuleSet {
    QString name;
    DuplicatesFinder::Rules rules;
};

struct Score {
    int found = 0;
    int right = 0;
    int rightAccepted = 0;
    int namesakes = 0;
    int equalNames = 0;
    int traps = 0;
    double msecs = 0;
};

// Whether a reader would take the two cards of one person for one: they share something of the person's own.
bool accepted(const TruthBook::Card &a, const TruthBook::Card &b)
{
    return (a.mobile && b.mobile) || (a.email && b.email) || (a.fullName && b.fullName);
}

Score score(PersonsModel *model, const RuleSet &set, const QList<const TruthBook::Card *> &cardOfRow)
{
    Score s;
    auto *finder = new DuplicatesFinder(model);
    finder->setRules(set.rules);
    finder->setPhoneRegion(QStringLiteral("DE"));
    QList<Match> matches;
    QElapsedTimer timer;
    QObject::connect(finder, &VxJob::result, finder, [&] { matches = finder->results(); });
    timer.start();
    finder->start();
    if (!waitFor(finder, &VxJob::result, 600000))
        qWarning("the search did not end");
    s.msecs = double(timer.nsecsElapsed()) / 1e6;
    for (const Match &match : std::as_const(matches)) {
        const TruthBook::Card *a = cardOfRow.value(match.firstIndex.row());
        const TruthBook::Card *b = cardOfRow.value(match.secondIndex.row());
        if (!a || !b)
            continue;
        ++s.found;
        if (a->person == b->person) {
            ++s.right;
            s.rightAccepted += accepted(*a, *b) ? 1 : 0;
        } else if (a->personName == b->personName) {
            ++s.namesakes;
        } else if (match.reasonList.contains(Match::NameMatch) || match.reasonList.contains(Match::NormalizedNameMatch)) {
            // Cards of two people written alike ("Mia" and "Mia"): the name rules pair them by definition.
            ++s.equalNames;
        } else {
            ++s.traps;
            std::fprintf(stderr, "wrong pair (%s): %s | %s\n", qPrintable(match.matchReasons().join(QLatin1String(", "))),
                         qPrintable(match.firstIndex.data().toString()), qPrintable(match.secondIndex.data().toString()));
        }
    }
    if (qEnvironmentVariableIsSet("AMICOR_BENCH_MISSED")) {
        QSet<std::pair<int, int>> found;
        for (const Match &match : std::as_const(matches))
            found.insert({match.firstIndex.row(), match.secondIndex.row()});
        for (int row = 0; row < cardOfRow.size(); ++row) {
            for (int other = row + 1; other < cardOfRow.size(); ++other) {
                const TruthBook::Card *a = cardOfRow.at(row);
                const TruthBook::Card *b = cardOfRow.at(other);
                if (a && b && a->person == b->person && accepted(*a, *b) && !found.contains({row, other}))
                    std::fprintf(stderr, "missed (%s): %s\n---\n%s\n", qPrintable(set.name), a->text.constData(), b->text.constData());
            }
        }
    }
    return s;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int people = 1300;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--people"));
    if (at > 0 && at + 1 < arguments.size())
        people = qMax(10, arguments.at(at + 1).toInt());

    DataHome home;
    const TruthBook book(people, 30);
    if (!home.isValid() || !book.write(home.cardsPath()))
        return 1;
    QHash<QString, const TruthBook::Card *> cardOfFile;
    for (const TruthBook::Card &card : book.cards())
        cardOfFile.insert(card.fileName, &card);

    QElapsedTimer timer;
    timer.start();
    PersonsModel model;
    if (!model.isInitialized() && !waitFor(&model, &PersonsModel::modelInitialized, 600000))
        return 1;
    const double load = double(timer.nsecsElapsed()) / 1e6;
    QList<const TruthBook::Card *> cardOfRow(model.rowCount(), nullptr);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString uri = model.index(row, 0).data(PersonsModel::PersonUriRole).toString();
        cardOfRow[row] = cardOfFile.value(QFileInfo(QUrl(uri).path()).fileName());
    }

    // The pairs of one person's cards, all and those a reader would accept.
    QHash<int, QList<const TruthBook::Card *>> cardsOfPerson;
    for (const TruthBook::Card *card : std::as_const(cardOfRow)) {
        if (card)
            cardsOfPerson[card->person].append(card);
    }
    int truePairs = 0;
    int acceptedPairs = 0;
    for (const auto &cards : std::as_const(cardsOfPerson)) {
        for (qsizetype i = 0; i < cards.size(); ++i) {
            for (qsizetype j = i + 1; j < cards.size(); ++j) {
                ++truePairs;
                acceptedPairs += accepted(*cards.at(i), *cards.at(j)) ? 1 : 0;
            }
        }
    }
    std::fprintf(stderr, "%d cards of %d people, %lld rows; %d pairs of one person, %d of them sharing what a reader accepts\n",
                 int(book.cards().size()), people, qlonglong(model.rowCount()), truePairs, acceptedPairs);

    using F = DuplicatesFinder;
    const QList<RuleSet> sets = {
        {QStringLiteral("name"), F::NameRule},
        {QStringLiteral("name,email,phone,fuzzy-name"), F::NameRule | F::EmailRule | F::PhoneRule | F::NormalizedNameRule},
        {QStringLiteral("all rules"), F::NameRule | F::EmailRule | F::PhoneRule | F::NormalizedNameRule | F::NicknameRule},
    };
    for (const RuleSet &set : sets) {
        const Score s = score(&model, set, cardOfRow);
        const bool all = set.name == QLatin1String("all rules");
        const double recall = acceptedPairs > 0 ? 100.0 * s.rightAccepted / acceptedPairs : 0;
        const QString prefix = QStringLiteral("duplicates quality, %1: ").arg(set.name);
        std::fprintf(stderr, "%s%d pairs, %d right (%d accepted of %d); wrong: %d of namesakes, %d of cards of equal names, %d among "
                     "the traps; recall of all true pairs %.1f %%\n",
                     qPrintable(prefix), s.found, s.right, s.rightAccepted, acceptedPairs, s.namesakes, s.equalNames, s.traps,
                     truePairs > 0 ? 100.0 * s.right / truePairs : 0.0);
        report({prefix + QStringLiteral("recall of accepted pairs"), people, recall, QStringLiteral("%"),
                QStringLiteral("all accepted pairs"), 100, all ? QStringLiteral(">= 0.99") : QString(), recall >= 99, !all});
        const double precision = s.found > 0 ? 100.0 * s.right / s.found : 100;
        report({prefix + QStringLiteral("wrong pairs of namesakes and of cards of equal names"), people, double(s.namesakes + s.equalNames),
                QStringLiteral("pairs"), QStringLiteral("pairs found"), double(qMax(1, s.found)), QString(), true, true});
        report({prefix + QStringLiteral("precision (namesakes count as wrong)"), people, precision, QStringLiteral("%"),
                QStringLiteral("all pairs found"), 100, QString(), true, true});
        report({prefix + QStringLiteral("wrong pairs among the traps"), people, double(s.traps), QStringLiteral("pairs"),
                QStringLiteral("pairs found"), double(qMax(1, s.found)), all ? QStringLiteral("0 pairs") : QString(), s.traps == 0, !all});
        report({prefix + QStringLiteral("search time"), people, s.msecs, QStringLiteral("ms"), QStringLiteral("load"), load,
                QString(), true, true});
    }
    return 0;
}
