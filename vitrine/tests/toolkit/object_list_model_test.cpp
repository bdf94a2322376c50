// The list model of item view models, checked by QAbstractItemModelTester throughout.

#include "vitrine/toolkit/object_list_model.h"

#include "platform/errors.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using vitrine::ObjectListModel;

namespace {

// The name serves as the label that Names prints. Without a parent, the object has to be deleted
// by the test or by an owning list.
QObject* Named(const char* name, QObject* parent = nullptr)
{
    auto* o = new QObject(parent);
    o->setObjectName(QString::fromLatin1(name));
    return o;
}

// Reads the rows through index and data, as a view does, so a fault in the item role would show
// here as well as a wrong order.
QString Names(const ObjectListModel& model)
{
    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i)
        names << model.data(model.index(i), ObjectListModel::ItemRole).value<QObject*>()->objectName();
    return names.join(u',');
}

TEST(ObjectListModelTest, KeepsOrderThroughEveryChange)
{
    // Declared before the model and so destroyed after it: the items outlive the list that refers
    // to them.
    QObject owner;
    ObjectListModel model;
    // Follows the model's signals from here on and aborts the test when they contradict its rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy count(&model, &ObjectListModel::countChanged);

    QObject* a = Named("a", &owner);
    QObject* b = Named("b", &owner);
    QObject* c = Named("c", &owner);
    model.Append(a);
    model.Append(c);
    model.Insert(1, b);
    EXPECT_EQ(Names(model), QStringLiteral("a,b,c"));
    // The second argument is the index the item has afterwards: "a" moved from 0 to 2 ends up last
    // of three.
    model.Move(0, 2);
    EXPECT_EQ(Names(model), QStringLiteral("b,c,a"));
    model.Move(2, 0);
    EXPECT_EQ(Names(model), QStringLiteral("a,b,c"));
    EXPECT_EQ(model.TakeAt(1), b);
    EXPECT_EQ(Names(model), QStringLiteral("a,c"));
    EXPECT_TRUE(model.Remove(a));
    EXPECT_FALSE(model.Remove(a));
    model.Reset({c, b, a});
    EXPECT_EQ(Names(model), QStringLiteral("c,b,a"));
    EXPECT_EQ(model.IndexOf(a), 2);
    EXPECT_EQ(model.roleNames().value(ObjectListModel::ItemRole), QByteArray("item"));
    // Two appends, the insert, the take, the successful remove and the reset (from 1 item to 3)
    // make six. The two moves and the failed remove leave the count as it was and send nothing.
    EXPECT_EQ(count.count(), 6) << "one per change of the count";

    // The list holds 3 items, so 5 lies beyond its end. The new object has a parent and is
    // therefore deleted even though the insert fails.
    EXPECT_THROW(model.Insert(5, Named("x", &owner)), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(model.At(-1), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(model.Append(nullptr), platform::ArgumentNullError);
    EXPECT_EQ(model.Count(), 3);
}

TEST(ObjectListModelTest, AnItemDestroyedElsewhereLeavesTheList)
{
    ObjectListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QObject* a = Named("a");
    QObject* b = Named("b");
    model.Append(a);
    model.Append(b);
    // The model is not told; it has to notice the destruction itself and drop the row, or it would
    // keep a dangling pointer.
    delete a;
    EXPECT_EQ(Names(model), QStringLiteral("b"));
    delete b;
    EXPECT_EQ(model.Count(), 0);
}

TEST(ObjectListModelTest, AnOwningListDeletesWhatItRemovesAndHandsBackWhatIsTaken)
{
    // Created on the heap so that the test can choose when the list dies. The QPointers turn null
    // when their objects are deleted, which shows who was deleted and when.
    auto* model = new ObjectListModel(true);
    QPointer<QObject> removed = Named("removed");
    QPointer<QObject> taken = Named("taken");
    QPointer<QObject> kept = Named("kept");
    model->Append(removed);
    model->Append(taken);
    model->Append(kept);
    model->RemoveAt(0);
    EXPECT_TRUE(removed.isNull());
    // The first row is gone, so index 0 now means "taken". Having no parent afterwards is what
    // lets it survive the list, and the caller has to delete it.
    QObject* mine = model->TakeAt(0);
    EXPECT_EQ(mine, taken.data());
    EXPECT_EQ(mine->parent(), nullptr);
    delete model;
    EXPECT_TRUE(kept.isNull());
    EXPECT_FALSE(taken.isNull());
    delete mine;
}

} // namespace
