#pragma once
// The sales model read from a writable copy in a test's folder.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "diagram/model.h"

inline void LoadSalesCopy(const QTemporaryDir &dir, TkrModel &doc)
{
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("sales.zev"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + QStringLiteral("/models/sales.zev"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    doc.LoadFromFile(file);
}
