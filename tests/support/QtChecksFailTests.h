#pragma once

// Qt's check macros (QVERIFY, QCOMPARE, QFAIL and the QTRY_ ones built on
// them) only return from the function when a check fails: outside Qt's own
// test runner nothing records the failure, so a gtest test went on as
// passed. Every test source gets this header first (see wx_add_test): a
// failed Qt check is a gtest failure, with its place and expression.

#include <QTest>

#include <gtest/gtest.h>

#undef QVERIFY
#define QVERIFY(statement)                                                                                      \
    do {                                                                                                        \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__)) {               \
            ADD_FAILURE_AT(__FILE__, __LINE__) << "QVERIFY(" #statement ")";                                   \
            return;                                                                                             \
        }                                                                                                       \
    } while (false)

#undef QVERIFY2
#define QVERIFY2(statement, description)                                                                        \
    do {                                                                                                        \
        if (!(statement)) {                                                                                     \
            QTest::qVerify(false, #statement, static_cast<const char*>(description), __FILE__, __LINE__);      \
            ADD_FAILURE_AT(__FILE__, __LINE__) << "QVERIFY2(" #statement "): " << (description);               \
            return;                                                                                             \
        }                                                                                                       \
    } while (false)

#undef QFAIL
#define QFAIL(message)                                                                                          \
    do {                                                                                                        \
        QTest::qFail(static_cast<const char*>(message), __FILE__, __LINE__);                                    \
        ADD_FAILURE_AT(__FILE__, __LINE__) << (message);                                                        \
        return;                                                                                                 \
    } while (false)

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                                              \
    do {                                                                                                        \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) {                      \
            ADD_FAILURE_AT(__FILE__, __LINE__) << "QCOMPARE(" #actual ", " #expected ")";                      \
            return;                                                                                             \
        }                                                                                                       \
    } while (false)
