#include "shell/aget.h"

namespace {

const std::array<AGetSource, TAGet::kLists> kSources { {
    { u"MaLi", u"materias.dbf", u"MA", u"MAMATERIA", u"LMATERIA" },
    { u"MaMu", u"materias.dbf", u"MA", u"MAMATERIA", u"MMATERIA" },
    { u"MaVi", u"materias.dbf", u"MA", u"MAMATERIA", u"VMATERIA" },
    { u"MaSo", u"materias.dbf", u"MA", u"MAMATERIA", u"SMATERIA" },
    { u"MaIn", u"materias.dbf", u"MA", u"MAMATERIA", u"IMATERIA" },
    { u"AuLi", u"autores.dbf", u"AU", u"AUNOMBRE", u"ESCRITORES" },
    { u"AuMI", u"autores.dbf", u"AU", u"AUNOMBRE", u"INTERPRETES" },
    { u"AuMC", u"autores.dbf", u"AU", u"AUNOMBRE", u"COMPOSITORES" },
    { u"AuMD", u"autores.dbf", u"AU", u"AUNOMBRE", u"DIRMUSICA" },
    { u"AuVT", u"autores.dbf", u"AU", u"AUNOMBRE", u"DIRCINE" },
    { u"AuVR", u"autores.dbf", u"AU", u"AUNOMBRE", u"ACTORES" },
    { u"AuVF", u"autores.dbf", u"AU", u"AUNOMBRE", u"FOTOGRAFIA" },
    { u"Id", u"idiomas.dbf", u"ID", u"IDIOMA", u"IDIOMA" },
    { u"UbLi", u"ubicaci.dbf", u"UB", u"UBUBICACI", u"LUBICACION" },
    { u"UbMu", u"ubicaci.dbf", u"UB", u"UBUBICACI", u"MUBICACION" },
    { u"UbVi", u"ubicaci.dbf", u"UB", u"UBUBICACI", u"VUBICACION" },
    { u"UbSo", u"ubicaci.dbf", u"UB", u"UBUBICACI", u"SUBICACION" },
    { u"EdLi", u"editores.dbf", u"ED", u"EDNOMBRE", u"EDLIBROS" },
    { u"EdMu", u"editores.dbf", u"ED", u"EDNOMBRE", u"EDDISCOS" },
    { u"EdVi", u"editores.dbf", u"ED", u"EDNOMBRE", u"EDVIDEOS" },
    { u"EdSo", u"editores.dbf", u"ED", u"EDNOMBRE", u"EDSOFTWARE" },
    { u"ClLi", u"colibros.dbf", u"CL", u"CLNOMBRE", u"COLIBROS" },
    { u"ClMu", u"colibros.dbf", u"CL", u"CLNOMBRE", u"CODISCOS" },
    { u"ClVi", u"colibros.dbf", u"CL", u"CLNOMBRE", u"COVIDEOS" },
    { u"AgPr", u"agenda.dbf", u"AG", u"PENOMBRE", u"PROPIETARIOS" },
    { u"AgCo", u"agenda.dbf", u"AG", u"PENOMBRE", u"COMPRAS" },
    { u"AgTo", u"agenda.dbf", u"AG", u"PENOMBRE", u"CONTACTOS" },
    { u"Ca", u"categori.dbf", u"CA", u"CATEGORIA", u"TODOS" },
    { u"Sm", u"soporte.dbf", u"SM", u"SMSOPORTE", u"SOPORTE" },
} };

TAGet::Reader& reader()
{
    static TAGet::Reader r;
    return r;
}

} // namespace

const std::array<AGetSource, TAGet::kLists>& TAGet::sources() { return kSources; }

void TAGet::setReader(Reader r) { reader() = std::move(r); }

TAGet::TAGet()
{
    for (auto& l : lists_)
        l = std::make_shared<QStringList>();
    stale_.fill(true);
}

void TAGet::read(int i)
{
    // Refill the same list object: forms hold it.
    *lists_[i] = reader()(kSources[i]);
    stale_[i] = false;
    later_[i] = false;
}

void TAGet::Load()
{
    if (!reader())
        return;
    for (int i = 0; i < kLists; ++i)
        if (stale_[i] && !(later_[i] && !handedOut_[i]))
            read(i);
}

void TAGet::LoadOnDemand()
{
    for (int i = 0; i < kLists; ++i)
        if (stale_[i])
            later_[i] = true;
}

void TAGet::markChanged(const QStringList& keys)
{
    for (const QString& key : keys)
        setStale(key, true);
    Load();
}

QString TAGet::keyFor(const QString& alias, QChar kind)
{
    struct KindKey {
        const char16_t* alias;
        char16_t kind; // 0: the table holds one list
        const char16_t* key;
    };
    static constexpr KindKey kKeys[] = {
        { u"MA", u'L', u"MaLi" },
        { u"MA", u'M', u"MaMu" },
        { u"MA", u'V', u"MaVi" },
        { u"MA", u'S', u"MaSo" },
        { u"MA", u'I', u"MaIn" },
        { u"AU", u'E', u"AuLi" },
        { u"AU", u'I', u"AuMI" },
        { u"AU", u'C', u"AuMC" },
        { u"AU", u'D', u"AuMD" },
        { u"AU", u'T', u"AuVT" },
        { u"AU", u'R', u"AuVR" },
        { u"AU", u'F', u"AuVF" },
        { u"UB", u'L', u"UbLi" },
        { u"UB", u'M', u"UbMu" },
        { u"UB", u'V', u"UbVi" },
        { u"UB", u'S', u"UbSo" },
        { u"ED", u'L', u"EdLi" },
        { u"ED", u'D', u"EdMu" },
        { u"ED", u'V', u"EdVi" },
        { u"ED", u'S', u"EdSo" },
        { u"CL", u'L', u"ClLi" },
        { u"CL", u'D', u"ClMu" },
        { u"CL", u'V', u"ClVi" },
        // The address book by role: owners, purchase centres, contacts.
        { u"AG", u'P', u"AgPr" },
        { u"AG", u'O', u"AgCo" },
        { u"AG", u'C', u"AgTo" },
        { u"ID", 0, u"Id" },
        { u"CA", 0, u"Ca" },
        { u"SM", 0, u"Sm" },
    };
    const char16_t k = kind.toUpper().unicode();
    for (const KindKey& e : kKeys) {
        if (alias.compare(QString::fromUtf16(e.alias), Qt::CaseInsensitive) != 0)
            continue;
        if (e.kind == 0 || e.kind == k)
            return QString::fromUtf16(e.key);
    }
    return {};
}

int TAGet::indexOf(const QString& key) const
{
    for (int i = 0; i < kLists; ++i)
        if (key.compare(QString::fromUtf16(kSources[i].key), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TAGet::List TAGet::list(const QString& key)
{
    const int i = indexOf(key);
    if (i < 0)
        return nullptr;
    handedOut_[i] = true;
    if (later_[i] && stale_[i] && reader()) {
        read(i);
        // Nothing read may mean the table was not open: try again next time.
        if (lists_[i]->isEmpty())
            stale_[i] = later_[i] = true;
    }
    return lists_[i];
}

bool TAGet::TEST_isStale(const QString& key) const
{
    const int i = indexOf(key);
    return i >= 0 && stale_[i];
}

void TAGet::setStale(const QString& key, bool stale)
{
    const int i = indexOf(key);
    if (i >= 0)
        stale_[i] = stale;
}
