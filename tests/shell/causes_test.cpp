// What the user is told of a table's failure: in the program's Spanish words
// whatever the engine's text, every time a command of his fails, and once
// for what only redraws itself.
#include "shell/causes.h"

#include "platform/dbf/status.h"
#include "platform/kit/responder.h"

#include <QLineEdit>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class Causes : public ::testing::Test {
protected:
    kit::ScriptedResponder boxes;
    QLineEdit field;

    void SetUp() override
    {
        forgetEngineFailures();
        field.show();
    }
    void TearDown() override { forgetEngineFailures(); }

    // A key press of the user: what follows is another command.
    void userPresses() { QTest::keyClick(&field, Qt::Key_A); }
};

const dbf::Status kDiskFull = dbf::Status::fromErrno("cannot write", "/datos/libros.dbf", ENOSPC);

// Each cause the engine gives, whatever its own text, is said in the
// program's words with the file it names.
TEST_F(Causes, EveryCauseIsSaidInSpanish)
{
    struct Case {
        const char* name;
        dbf::Status error;
        const char16_t* says;
    };
    const Case cases[] = {
        { "a full disk", kDiskFull, u"el disco está lleno" },
        { "damage", dbf::Status::corruption("bad header in /datos/libros.dbf"), u"está dañado" },
        { "another program", dbf::Status::locked("cannot lock /datos/libros.dbf"), u"otro programa" },
        { "a value too wide", dbf::Status::invalidArgument("LIPRECIO: number too wide"), u"no cabe en su campo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = failureMessage(u"No se ha podido guardar la ficha."_s, c.error);
        EXPECT_TRUE(text.startsWith(u"No se ha podido guardar la ficha.\r\n\r\n"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.says))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromStdString(c.error.message()))) << text.toStdString();
        if (std::string(c.name) != "a value too wide") {
            EXPECT_TRUE(text.contains(u"\"libros.dbf\""_s)) << text.toStdString();
        }
    }
    EXPECT_FALSE(failureMessage(u"X."_s, kDiskFull).contains(u"No space"_s));
}

// A failed read or write is said by the cause the system gave, with the
// remedy for that cause; one that came without any says both likely ones.
TEST_F(Causes, AnInputOutputFailureNamesTheSystemsCause)
{
    struct Case {
        int err;
        const char16_t* says;
        const char16_t* remedy;
        const char16_t* notSaid;
    };
    const Case cases[] = {
        { ENOSPC, u"el disco está lleno", u"Libere espacio en el disco", u"solo lectura" },
        { EROFS, u"el fichero o la carpeta son de solo lectura", u"se puede escribir en la carpeta",
            u"disco está lleno" },
        { EACCES, u"el fichero o la carpeta son de solo lectura", u"se puede escribir en la carpeta",
            u"disco está lleno" },
        { EFBIG, u"ha llegado al mayor tamaño", u"Libere espacio en el disco", u"solo lectura" },
        { EMFILE, u"demasiados ficheros a la vez", u"Cierre otros programas", u"disco está lleno" },
        { EIO, u"el disco ha dado un error de lectura o escritura", u"Compruebe el disco", u"solo lectura" },
        { 0, u"(el fichero o la carpeta son de solo lectura, o el disco está lleno)", u"queda espacio en el disco",
            u"error de lectura o escritura" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const dbf::Status error = c.err
            ? dbf::Status::fromErrno("cannot write", "/datos/libros.dbf", c.err).withContext("commit")
            : dbf::Status::ioError("cannot write /datos/libros.dbf");
        const QString text = engineFailureMessage(error);
        EXPECT_TRUE(text.startsWith(u"El fichero \"libros.dbf\" no se ha podido "_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.says))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.remedy))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf16(c.notSaid))) << text.toStdString();
    }
}

// A cause follows the name of its file as the rest of one sentence.
TEST_F(Causes, ACauseReadsOnFromTheFileItNames)
{
    const struct {
        dbf::Status error;
        const char16_t* says;
    } cases[] = {
        { kDiskFull, u"El fichero \"libros.dbf\" no se ha podido escribir: el disco está lleno.\r\n\r\n" },
        { dbf::Status::locked("cannot lock /datos/libros.dbf"),
            u"El fichero \"libros.dbf\" lo tiene abierto otro programa u otra copia de Kestrova.\r\n\r\n" },
    };
    for (const auto& c : cases) {
        const QString text = engineFailureMessage(c.error);
        EXPECT_TRUE(text.startsWith(QString::fromUtf16(c.says))) << text.toStdString();
    }
}

// Two commands that fail alike are both told; the follow-on errors of one
// command, saying the same again, are not.
TEST_F(Causes, EachCommandHearsOfItsFailure)
{
    reportEngineFailure(u"commit"_s, kDiskFull);
    reportEngineFailure(u"goTo"_s, kDiskFull); // the same command, the same words
    EXPECT_EQ(boxes.texts().size(), 1);
    userPresses();
    reportEngineFailure(u"commit"_s, kDiskFull);
    EXPECT_EQ(boxes.texts().size(), 2);
    userPresses();
    reportCommandFailure(u"No se ha podido guardar la ficha."_s, u"saveItem"_s, kDiskFull);
    userPresses();
    reportCommandFailure(u"No se ha podido guardar la ficha."_s, u"saveItem"_s, kDiskFull);
    ASSERT_EQ(boxes.texts().size(), 4);
    EXPECT_EQ(boxes.texts()[2], boxes.texts()[3]);
    // Another failure within one command is told too.
    const dbf::Status damaged = dbf::Status::corruption("bad page in /datos/libros.cdx");
    reportEngineFailure(u"seek"_s, damaged);
    EXPECT_EQ(boxes.texts().size(), 5);
    // A damaged file stays damaged: moving on through the lists does not
    // say it again, but a save it fails is told each time.
    userPresses();
    reportEngineFailure(u"skip"_s, damaged);
    EXPECT_EQ(boxes.texts().size(), 5);
    for (int save = 0; save < 2; ++save) {
        userPresses();
        reportCommandFailure(u"No se ha podido guardar la ficha."_s, u"saveItem"_s, damaged);
    }
    EXPECT_EQ(boxes.texts().size(), 7);
}

// A grid meets its failure on every paint: that is said once while the
// tables stay open, and again once they have been closed.
TEST_F(Causes, WhatRedrawsItselfIsToldOnce)
{
    for (int paint = 0; paint < 3; ++paint) {
        reportDisplayFailure(u"TableRowSource::keyCount"_s, kDiskFull);
        userPresses();
    }
    EXPECT_EQ(boxes.texts().size(), 1);
    // A command of the user that fails alike is still told.
    reportEngineFailure(u"commit"_s, kDiskFull);
    EXPECT_EQ(boxes.texts().size(), 2);
    forgetEngineFailures();
    reportDisplayFailure(u"TableRowSource::keyCount"_s, kDiskFull);
    EXPECT_EQ(boxes.texts().size(), 3);
}

} // namespace
