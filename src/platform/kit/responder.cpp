/*
 * Sends every message request to one installed responder, or to a built-in silent one when none is
 * set. A ScriptedResponder installs itself when built and puts back the previous responder when
 * destroyed, so nested ones must end in reverse order.
 */
#include "platform/kit/responder.h"

namespace kit {

namespace {

class SilentResponder final : public Responder {
public:
    bool answer(const MessageRequest& request) override
    {
        // One-button boxes count as answered, and every question gets no.
        return request.kind != MessageKind::YesNo && request.kind != MessageKind::YesNoBig;
    }
};

SilentResponder gSilent;
Responder* gResponder = nullptr;

} // namespace

Responder* setResponder(Responder* r)
{
    Responder* previous = gResponder;
    gResponder = r;
    return previous;
}

Responder* responder() { return gResponder ? gResponder : &gSilent; }

bool ask(MessageKind kind, const QString& text, const QString& title)
{
    return responder()->answer(MessageRequest { kind, text, title });
}

ScriptedResponder::ScriptedResponder()
    : previous_(setResponder(this))
{
}

ScriptedResponder::~ScriptedResponder() { setResponder(previous_); }

bool ScriptedResponder::answer(const MessageRequest& request)
{
    requests_.push_back(request);
    if (hook_)
        hook_(request);
    // The request is recorded and the hook runs before the kind is checked, so one-button boxes
    // also show in requests(). Only questions use up the script.
    if (request.kind != MessageKind::YesNo && request.kind != MessageKind::YesNoBig)
        return true;
    if (answers_.empty())
        return false;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

QStringList ScriptedResponder::texts() const
{
    QStringList out;
    for (const auto& r : requests_)
        out << r.text;
    return out;
}

} // namespace kit
