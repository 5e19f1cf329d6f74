#include "catalogues/videos_form.h"

#include "catalogues/itemchoices.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/videos.h"
#include "platform/dbf/numtext.h"
#include "platform/kit/get.h"
#include "shell/msgbox.h"

#include <algorithm>
#include <functional>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ratings a video is given, as stored.
const QStringList& videoRatings()
{
    static const QStringList ratings { u"TP"_s, u"+7"_s, u"+13"_s, u"+18"_s, u"XXX"_s };
    return ratings;
}

int supportOption(const itemform::RecordCopy& copy)
{
    return itemchoices::positionOf(copy.number(u"VISOPORTE"_s), static_cast<int>(videoSupports().size()));
}

// The digits after the point of the number xBase reads at the start of
// `text` (blanks, a sign, digits, a point, digits).
int decimalsRead(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i >= text.size() || text[i] != '.')
        return 0;
    int decimals = 0;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++decimals;
    return decimals;
}

// "Inicio": the user leaving it (Tab, Enter or a click elsewhere) fills an
// empty "Final". Only leaving does: the checks "&Aceptar" runs again must not
// change a tape position the user never touched.
class StartField : public kit::TGet {
public:
    StartField(int id, QWidget* container, kit::Binding variable, std::function<void()> left)
        : kit::TGet(id, container, std::move(variable))
        , left_(std::move(left))
    {
    }

    bool lostFocus() override
    {
        if (!kit::TGet::lostFocus())
            return false;
        left_();
        return true;
    }

private:
    std::function<void()> left_;
};

// The videos form with its running-time fields: "Inicio" (the Own row's id)
// and "Final" (the next id).
class VideosForm : public itemform::FolderForm {
public:
    using FolderForm::FolderForm;

private:
    void buildOwn(QWidget* page, const itemform::FieldRow& row) override
    {
        new StartField(row.id, page, copy_.binding(u"VIINICIO"_s), [this] { fillEnd(); });
        end_ = new kit::TGet(row.id + 1, page, copy_.binding(u"VIFINAL"_s));
    }

    // Leaving "Inicio" with "Final" empty fills "Final" with the start plus
    // the duration, when the sum fits the field.
    void fillEnd()
    {
        if (!copy_.text(u"VIFINAL"_s).isEmpty())
            return;
        const int width = copy_.width(u"VIFINAL"_s);
        const std::optional<QString> end = runningEnd(copy_.text(u"VIINICIO"_s), copy_.text(u"VIDURAC"_s), width);
        if (!end) {
            MSGSTOP(u"La suma de Inicio y Duración no cabe en el campo Final."_s);
            return;
        }
        copy_.set(u"VIFINAL"_s, end->leftJustified(width, u' '));
        end_->refresh();
    }

    kit::TGet* end_ = nullptr;
};

} // namespace

std::optional<QString> runningEnd(const QString& start, const QString& duration, int width)
{
    const std::string a = start.toStdString();
    const std::string b = duration.toStdString();
    const int decimals = std::max(decimalsRead(a), decimalsRead(b));
    const std::optional<std::string> text = dbf::fixedText(dbf::val(a) + dbf::val(b), decimals);
    if (!text || static_cast<int>(text->size()) > width)
        return std::nullopt;
    return QString::fromStdString(*text);
}

namespace itemform {

// The videos form over the dialog `VI_FORM` and its eight pages: every field
// in its writing order, the eight counted references (subject, location,
// actor, actress, director, director of photography, producer, collection),
// the loan-book fields (type 3) and the controls that edit them.
template <> CatalogueForm describeForm<ItemKind::Videos>()
{
    using R = FieldRow;
    CatalogueForm f = catalogueFormOf(u"VI"_s, &videosCatalogue, u"un Vídeo"_s);
    f.save.fieldOrder = { u"VINUMERO"_s, u"VIPROPIET"_s, u"VITITULO"_s, u"VIORIGINAL"_s, u"VIDURAC"_s, u"VIINICIO"_s,
        u"VIFINAL"_s, u"VIMATERIA"_s, u"VIIDIOMA"_s, u"VIUBICACI"_s, u"VIANYO"_s, u"VIDIRECTOR"_s, u"VIACTOR"_s,
        u"VIACTRIZ"_s, u"VIFOTOGRA"_s, u"VIPRODUCT"_s, u"VISOPORTE"_s, u"VICALIFIC"_s, u"VICOMENTA"_s, u"VIPRESTAD"_s,
        u"VIFCHPRES"_s, u"VIPROVEED"_s, u"VIFCHADQ"_s, u"VIPRECIO"_s, u"VIBSOTIT"_s, u"VIBSOAUT"_s, u"VIBSOEDI"_s,
        u"VICOLECC"_s, u"VICOLTOT"_s, u"VICOLEST"_s, u"VIIMAGEN"_s };
    // The counted references, in the order their counters move.
    f.save.cited = {
        { u"VIMATERIA"_s, u"MA"_s, u'V', true },
        { u"VIUBICACI"_s, u"UB"_s, u'V', true },
        { u"VIACTOR"_s, u"AU"_s, u'R', true },
        { u"VIACTRIZ"_s, u"AU"_s, u'R', true },
        { u"VIDIRECTOR"_s, u"AU"_s, u'T', true },
        { u"VIFOTOGRA"_s, u"AU"_s, u'F', true },
        { u"VIPRODUCT"_s, u"ED"_s, u'V', true },
        { u"VICOLECC"_s, u"CL"_s, u'V', true },
    };
    f.save.loan = { 3, u"VINUMERO"_s, u"VITITULO"_s, u"VIPRESTAD"_s, u"VIFCHPRES"_s };
    f.cited = citedFieldsOf(
        f.save, f.prefix, { { u"VIBSOAUT"_s, u"AU"_s, u'I', false }, { u"VIBSOEDI"_s, u"ED"_s, u'D', false } });
    f.codeCounter = u"ViNumero"_s;
    f.duplicateCode = u"Código de vídeo ya registrado."_s;
    // The refusals of the picture view are information boxes.
    f.pictures
        = { { u"El vídeo no tiene asociada ninguna imagen."_s, u"No existe el fichero de imagen asociado al vídeo."_s },
              true, true };
    f.prepare = [](Mode, RecordCopy& copy) {
        // A support outside the list selects no radio button and is saved
        // as none unless the user picks one.
        copy.set(u"VISOPORTE"_s, supportOption(copy));
        // The stored rating selects the first rating that begins with it (an
        // empty one selects the first, "TP"). A rating that begins none of
        // them selects no radio button and stays as stored unless the user
        // picks one.
        const int rating = itemchoices::positionByPrefix(videoRatings(), copy.text(u"VICALIFIC"_s));
        if (rating > 0)
            copy.set(u"VICALIFIC"_s, itemchoices::textAt(videoRatings(), rating));
    };
    const Choice support { supportOption, [](RecordCopy& copy, int option) { copy.set(u"VISOPORTE"_s, option); } };
    const Choice rating {
        [](const RecordCopy& copy) { return itemchoices::positionByPrefix(videoRatings(), copy.text(u"VICALIFIC"_s)); },
        [](RecordCopy& copy, int option) {
            if (option > 0)
                copy.set(u"VICALIFIC"_s, itemchoices::textAt(videoRatings(), option));
        },
    };
    f.make = [](const CatalogueForm& form, Mode mode, RecordCopy copy, const RecordCopy& stored,
                 bool editable) -> std::unique_ptr<FolderForm> {
        return std::make_unique<VideosForm>(form, mode, std::move(copy), stored, editable);
    };

    f.head = {
        R::title(100, u"VITITULO"_s),
        R::code(101, 113, u"VINUMERO"_s),
        R::text(102, u"VIORIGINAL"_s),
        R::cited(103, 114, u"VIMATERIA"_s, u"selecc. materia"_s),
        R::cited(104, 115, u"VIIDIOMA"_s, u"selecc. idioma"_s),
        R::text(105, u"VIDURAC"_s),
        R::own(106), // "Inicio" and "Final" (107)
        R::cited(108, 116, u"VIPROPIET"_s, u"selecc. propietario"_s),
        R::cited(109, 117, u"VIUBICACI"_s, u"selecc. ubicación"_s),
    };
    f.formBox = 118;
    f.loanBitmap = 112;
    f.folder = 110;
    f.tabs = { u"&Edición"_s, u"Co&lección"_s, u"&Observaciones"_s, u"&Reparto"_s, u"&B.S.O."_s, u"&Imagen"_s,
        u"Co&mpra"_s, u"&Préstamo"_s };
    f.pages = {
        {
            R::cited(100, 107, u"VIPRODUCT"_s, u"selecc. productora"_s),
            R::text(101, u"VIANYO"_s, u"9999"_s),
            R::radio({ 102, 103, 104, 105, 106 }, support),
        },
        { R::collection(u"VICOLECC"_s, u"VICOLTOT"_s, u"VICOLEST"_s) },
        { R::radio({ 100, 101, 102, 103, 104 }, rating), R::memo(105, u"VICOMENTA"_s) },
        {
            R::cited(100, 104, u"VIDIRECTOR"_s, u"selecc. director de cine"_s),
            R::cited(101, 105, u"VIACTOR"_s, u"selecc. actor"_s),
            R::cited(102, 106, u"VIACTRIZ"_s, u"selecc. actriz"_s),
            R::cited(103, 107, u"VIFOTOGRA"_s, u"selecc. director de fotografía"_s),
        },
        {
            R::text(100, u"VIBSOTIT"_s),
            R::cited(101, 103, u"VIBSOAUT"_s, u"selecc. intérprete musical"_s),
            R::cited(102, 104, u"VIBSOEDI"_s, u"selecc. productora"_s),
        },
        { R::picture(u"VIIMAGEN"_s) },
        { R::purchase(u"VIPROVEED"_s, u"VIFCHADQ"_s, u"VIPRECIO"_s, u"@E 999,999.99 "_s) },
        { R::loan(u"¿Desea anotar la devolución del vídeo?"_s) },
    };
    return f;
}

} // namespace itemform
