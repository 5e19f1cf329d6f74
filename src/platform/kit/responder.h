// One replaceable answerer behind every message box and modal question.
//
// The program's boxes (information, error, warning, yes/no) and the kit's own
// messages all go through kit::ask(). The installed Responder shows the real
// box; a test installs a ScriptedResponder that records each request and
// answers from a script, so no test ever blocks on a modal box.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace kit {

enum class MessageKind {
    Info, // information, one button
    Stop, // error, one button
    Alert, // warning, one button
    YesNo, // question, "&Aceptar" / "&Cancelar"
    YesNoBig,
};

struct MessageRequest {
    MessageKind kind = MessageKind::Info;
    QString text;
    QString title;
};

class Responder {
public:
    virtual ~Responder() = default;
    // Shows or answers one request. Returns true for "yes" (and for the
    // one-button boxes, which have no other answer).
    virtual bool answer(const MessageRequest& request) = 0;
};

// Installs the responder that answers from now on; returns the previous one.
// The kit does not own it. nullptr restores the fallback, which answers
// one-button boxes and says no to every question without showing anything.
Responder* setResponder(Responder* responder);
Responder* responder();

// Routes a request to the installed responder.
bool ask(MessageKind kind, const QString& text, const QString& title = {});

// A responder for tests: records every request and answers questions from a
// queue (no when it is empty). Installs itself for its lifetime.
class ScriptedResponder : public Responder {
public:
    ScriptedResponder();
    ~ScriptedResponder() override;

    void pushAnswer(bool yes) { answers_.push_back(yes); }
    // Called on each request before it is answered (for example to check what
    // is on screen at that moment).
    void onRequest(std::function<void(const MessageRequest&)> hook) { hook_ = std::move(hook); }

    bool answer(const MessageRequest& request) override;

    const std::vector<MessageRequest>& requests() const { return requests_; }
    QStringList texts() const;
    void clear() { requests_.clear(); }

private:
    Responder* previous_ = nullptr;
    std::deque<bool> answers_;
    std::vector<MessageRequest> requests_;
    std::function<void(const MessageRequest&)> hook_;
};

} // namespace kit
