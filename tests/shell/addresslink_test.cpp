// The one rule deciding which addresses are opened, and as what link: one
// table of cases per kind of field, each naming its input.
#include "shell/addresslink.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using links::Verdict;

namespace {

struct Case {
    const char16_t* address;
    Verdict verdict;
    const char* link; // the encoded link for Web and Mail
};

void checkCases(const std::vector<Case>& cases, links::Link (*rule)(const QString&))
{
    for (const Case& c : cases) {
        const QString address = QString::fromUtf16(c.address);
        SCOPED_TRACE(address.toStdString());
        const links::Link link = rule(address);
        EXPECT_EQ(static_cast<int>(link.verdict), static_cast<int>(c.verdict));
        if (c.verdict == Verdict::Web || c.verdict == Verdict::Mail) {
            EXPECT_TRUE(link.ok());
            EXPECT_EQ(link.url.toEncoded().toStdString(), std::string(c.link));
            if (c.verdict == Verdict::Mail) {
                EXPECT_FALSE(link.url.hasQuery() || link.url.hasFragment());
            }
        } else {
            EXPECT_FALSE(link.ok());
            EXPECT_FALSE(link.url.isValid()) << link.url.toString().toStdString();
            EXPECT_FALSE(links::refusalText(link.verdict).isEmpty());
        }
    }
}

TEST(AddressLink, WebFieldOpensOnlyWebPagesAndMail)
{
    checkCases(
        {
            { u"http://www.kestrova.es", Verdict::Web, "http://www.kestrova.es" },
            { u"https://kestrova.es/libros?id=3#arriba", Verdict::Web, "https://kestrova.es/libros?id=3#arriba" },
            { u"  https://www.kestrova.es/catálogo?a=1  ", Verdict::Web, "https://www.kestrova.es/cat%C3%A1logo?a=1" },
            { u"ftp://ftp.rediris.es/pub", Verdict::Web, "ftp://ftp.rediris.es/pub" },
            { u"HTTP://WWW.Kestrova.ES/Ruta", Verdict::Web, "http://www.kestrova.es/Ruta" },
            // Without a scheme: a host name or a numeric address first.
            { u"  www.kestrova.es/a   ", Verdict::Web, "http://www.kestrova.es/a" },
            { u"WWW.kestrova.es:8080/x", Verdict::Web, "http://www.kestrova.es:8080/x" },
            { u"kestrova.es", Verdict::Web, "http://kestrova.es" },
            { u"kestrova.es:8080/x", Verdict::Web, "http://kestrova.es:8080/x" },
            { u"localhost:8080", Verdict::Web, "http://localhost:8080" },
            { u"192.168.1.1/admin", Verdict::Web, "http://192.168.1.1/admin" },
            { u"[::1]:8080/x", Verdict::Web, "http://[::1]:8080/x" },
            { u"kestrova.es?buscar=libros", Verdict::Web, "http://kestrova.es?buscar=libros" },
            { u"mailto:ana@correo.es", Verdict::Mail, "mailto:ana@correo.es" },
            { u"", Verdict::Empty, "" },
            { u"          ", Verdict::Empty, "" },
            { u"file:///etc/passwd", Verdict::OtherScheme, "" },
            { u"file://server/etc/passwd", Verdict::OtherScheme, "" },
            { u"javascript:alert(1)", Verdict::OtherScheme, "" },
            { u"smb://servidor/compartido", Verdict::OtherScheme, "" },
            { u"localhost:", Verdict::OtherScheme, "" },
            { u"/usr/bin/xterm", Verdict::NotWeb, "" },
            { u"~/documentos/lista.html", Verdict::NotWeb, "" },
            { u"./lista.html", Verdict::NotWeb, "" },
            { u"ana@correo.es", Verdict::NotWeb, "" },
            { u"kestrova.es:abc", Verdict::NotWeb, "" },
            { u"-kestrova.es", Verdict::NotWeb, "" },
            { u"C:\\Windows\\system32\\calc.exe", Verdict::BadWeb, "" },
            { u"..\\..\\secreto.txt", Verdict::BadWeb, "" },
            { u"-e /bin/sh", Verdict::BadWeb, "" },
            { u"http:kestrova.es", Verdict::BadWeb, "" },
            { u"http://", Verdict::BadWeb, "" },
            { u"http:///etc/passwd", Verdict::BadWeb, "" },
            { u"http://kestrova.es/a b", Verdict::BadWeb, "" },
            { u"http://kestrova.es/\r\nx", Verdict::BadWeb, "" },
            { u"www.kestrova.es\tx", Verdict::BadWeb, "" },
            { u"http://kestrova.es\\..\\x", Verdict::BadWeb, "" },
            { u"mailto:ana@correo.es?subject=hola", Verdict::BadMail, "" },
        },
        links::webLink);
}

TEST(AddressLink, MailFieldOpensOneRecipientWithoutHeaders)
{
    checkCases(
        {
            { u"ana@correo.es", Verdict::Mail, "mailto:ana@correo.es" },
            { u"  ana.lopez@correo.es  ", Verdict::Mail, "mailto:ana.lopez@correo.es" },
            { u"MAILTO:ana@correo.es", Verdict::Mail, "mailto:ana@correo.es" },
            { u"ana+libros@mi-correo.com.es", Verdict::Mail, "mailto:ana+libros@mi-correo.com.es" },
            { u"o'neill@correo.ie", Verdict::Mail, "mailto:o'neill@correo.ie" },
            { u"", Verdict::Empty, "" },
            { u"   ", Verdict::Empty, "" },
            { u"ana@correo.es?subject=hola", Verdict::BadMail, "" },
            { u"ana?subject=hola@correo.es", Verdict::BadMail, "" },
            { u"ana@correo.es?attach=/etc/passwd", Verdict::BadMail, "" },
            { u"ana@correo.es&cc=otro@correo.es", Verdict::BadMail, "" },
            { u"ana&cc=b@correo.es", Verdict::BadMail, "" },
            { u"ana@correo.es,otro@correo.es", Verdict::BadMail, "" },
            { u"ana@correo.es;otro@correo.es", Verdict::BadMail, "" },
            { u"ana%3Fsubject=x@correo.es", Verdict::BadMail, "" },
            { u"ana@correo.es\r\nBcc: otro@correo.es", Verdict::BadMail, "" },
            { u"ana@correo.es\nx", Verdict::BadMail, "" },
            { u"ana lopez@correo.es", Verdict::BadMail, "" },
            { u"ana@correo.es#x", Verdict::BadMail, "" },
            { u"<ana@correo.es>", Verdict::BadMail, "" },
            { u"ana", Verdict::BadMail, "" },
            { u"@correo.es", Verdict::BadMail, "" },
            { u"ana@", Verdict::BadMail, "" },
            { u"ana@@correo.es", Verdict::BadMail, "" },
            { u"ana..x@correo.es", Verdict::BadMail, "" },
            { u"ana@correo..es", Verdict::BadMail, "" },
            { u"ana@-correo.es", Verdict::BadMail, "" },
            { u"ana@correo.es/../x", Verdict::BadMail, "" },
            { u"http://www.kestrova.es", Verdict::BadMail, "" },
        },
        links::mailLink);
}

TEST(AddressLink, OnlyRefusalsHaveAMessage)
{
    EXPECT_TRUE(links::refusalText(Verdict::Web).isEmpty());
    EXPECT_TRUE(links::refusalText(Verdict::Mail).isEmpty());
    EXPECT_NE(links::refusalText(Verdict::BadWeb), links::refusalText(Verdict::BadMail));
}

} // namespace
