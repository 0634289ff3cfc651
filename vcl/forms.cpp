/*
 * Runs a form on top of one native window: it turns the window's messages into painting, mouse,
 * keyboard and timer calls on the form's controls. Changes gather in one invalid rectangle, a
 * single posted message leads to the paint, and the controls are drawn over the form's colour into
 * a reused band image that goes to the screen. Mouse input goes to the control under the pointer,
 * which then holds the capture until a button is released; keys go to the active control first,
 * then to the form's own shortcuts. Controls are held as plain pointers, so each must be
 * unregistered before it dies.
 */
#include "vcl/forms.h"

#include "vcl/application.h"
#include "vcl/exception.h"

#include <algorithm>
#include <new>

namespace vcl {

namespace {

port::WindowKind KindOf(TFormBorderStyle style) {
    return style == TFormBorderStyle::bsNone ? port::WindowKind::Borderless
                                             : port::WindowKind::Dialog;
}

port::Platform& Platform() {
    return port::Current();
}

} // namespace

TForm::TForm(TComponent* owner, const TFormDescription& description)
    : TComponent(owner), Color(description.Color), Font(description.Font),
      description_(description) {
    port::Point position = description.Position;
    port::Size size = description.ClientSize;
    // A maximized form ignores the described position and client size and covers the screen from
    // (0, 0).
    if (description.WindowState == TWindowState::wsMaximized) {
        position = {0, 0};
        size = Platform().screenSize();
    }
    bounds_ = {position.x, position.y, position.x + size.width, position.y + size.height};
    clientSize_ = size;
    // With a window set, Draw on this canvas goes through PresentImage rather than into a pixel
    // buffer.
    canvas_.SetWindow(this);
    // Comes last because the window receives *this as its message handler; bounds, client size and
    // canvas are in place by then.
    handle_ = Platform().createWindow(
        {KindOf(description.BorderStyle), description.Caption, position, size}, *this);
}

TForm::~TForm() {
    // Components go first, while the control list, the timer map and the window still exist: one
    // that unregisters itself or stops its timer on the way out needs them. Left to the base
    // destructor, that would happen after these members were gone.
    DestroyComponents();
    for (const auto& timer : timers_) Platform().killTimer(handle_, timer.first);
    if (Application) Application->FormDestroyed(this);
    if (handle_) Platform().destroyWindow(handle_);
}

std::string TForm::Caption() const {
    return Platform().windowText(handle_);
}

void TForm::SetCaption(const std::string& caption) {
    Platform().setWindowText(handle_, caption);
}

void TForm::SetTop(std::int32_t top) {
    bounds_ = {bounds_.left, top, bounds_.right, top + bounds_.height()};
    Platform().setWindowBounds(handle_, bounds_);
}

void TForm::SetLeft(std::int32_t left) {
    bounds_ = {left, bounds_.top, left + bounds_.width(), bounds_.bottom};
    Platform().setWindowBounds(handle_, bounds_);
}

void TForm::SetWidth(std::int32_t width) {
    if (width == bounds_.width()) return;
    bounds_.right = bounds_.left + width;
    Platform().setWindowBounds(handle_, bounds_);
    clientSize_ = {bounds_.width(), bounds_.height()};
    InvalidateAll();
}

void TForm::SetHeight(std::int32_t height) {
    if (height == bounds_.height()) return;
    bounds_.bottom = bounds_.top + height;
    Platform().setWindowBounds(handle_, bounds_);
    clientSize_ = {bounds_.width(), bounds_.height()};
    InvalidateAll();
}

void TForm::Show() {
    const bool wasVisible = visible_;
    // Set before InvalidateAll, since Invalidate posts no message for a hidden form; it only adds
    // to the invalid area.
    visible_ = true;
    Platform().showWindow(handle_, port::ShowCommand::Show);
    if (!wasVisible) InvalidateAll();
    if (Application) Application->FormActivated(this);
}

void TForm::Hide() {
    if (!visible_) return;
    visible_ = false;
    Platform().showWindow(handle_, port::ShowCommand::Hide);
}

void TForm::Close() {
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::DoCreate() {
    // The handler gets a null sender, so it can't learn from its argument which form called it.
    if (OnCreate) Guarded([&] { OnCreate(nullptr); });
}

void TForm::DoActivate() {
    if (OnActivate) Guarded([&] { OnActivate(nullptr); });
}

// Adds to one pending rectangle and posts at most one Repaint until that message is handled, so a
// burst of changes costs one paint. Two small areas in opposite corners therefore repaint what
// lies between them too.
void TForm::Invalidate(const port::Rect& rect) {
    const port::Rect area = port::Intersect(rect, clientRect());
    if (area.empty()) return;
    invalid_ = port::Union(invalid_, area);
    if (!paintPending_ && visible_) {
        paintPending_ = true;
        port::Message paintMessage;
        paintMessage.window = handle_;
        paintMessage.message = port::msg::Repaint;
        Platform().postMessage(paintMessage);
    }
}

namespace {
// A paint goes to the screen in bands of about this many pixels, so that a window keeps no
// copy of itself: a dialog is one band, a screen-sized saver window a few dozen.
constexpr std::int64_t PaintBandPixels = std::int64_t{1} << 18;
} // namespace

void TForm::paint(const port::Rect& rect) {
    const port::Rect area = port::Intersect(rect, clientRect());
    if (area.empty()) return;
    // A 640 pixel wide area gets 262144 / 640 = 409 rows a band, so 480 rows take two bands, of
    // 409 and 71. The minimum of 1 keeps the loop advancing when the area is wider than a band's
    // pixel count.
    auto bandRows = static_cast<std::int32_t>(
        std::max<std::int64_t>(1, PaintBandPixels / area.width()));
    for (std::int32_t top = area.top; top < area.bottom;) {
        const port::Rect band{area.left, top, area.right, std::min(area.bottom, top + bandRows)};
        try {
            paintBand(band);
        } catch (const std::bad_alloc&) {
            // Short of memory: paint in thinner bands rather than fail every paint from now on.
            if (bandRows == 1) throw;
            // The same top is tried again with fewer rows: 409, 51, 6, then 1, after which the
            // failure is passed on. The thinner bands last for the rest of this paint only.
            bandRows = std::max(1, bandRows / 8);
            continue;
        }
        Platform().present(handle_, band_, band_.bounds(), {band.left, band.top});
        top = band.bottom;
    }
    if (OnPainted) OnPainted(area);
}

// The form's colour and its controls over band, into band_, whose (0, 0) is band's top-left.
void TForm::paintBand(const port::Rect& band) {
    band_.resize(band.width(), band.height(), Color);
    // Moves form coordinates into the band. For a band starting at row 409, a control spanning
    // rows 400 to 425 gets origin row -9 and clip rows 0 to 16, so it paints in its own
    // coordinates and only the visible part lands.
    const port::Point shift{-band.left, -band.top};
    for (TControl* control : controls_) {
        if (!control->ShowingOnForm()) continue;
        const port::Rect bounds = control->BoundsOnForm();
        const port::Rect clip = port::Intersect(bounds, band);
        if (clip.empty()) continue;
        // A new canvas per control, so brush, pen or font changes made by one don't carry over to
        // the next.
        TCanvas controlCanvas;
        controlCanvas.Attach(&band_, {bounds.left + shift.x, bounds.top + shift.y},
                             {clip.left + shift.x, clip.top + shift.y, clip.right + shift.x,
                              clip.bottom + shift.y});
        controlCanvas.Font = Font;
        control->Paint(controlCanvas);
    }
}

void TForm::PresentImage(const port::Image& image, port::Point at) {
    Platform().present(handle_, image, image.bounds(), at);
}

void TForm::PresentImageRects(const port::Image& image, port::Point at,
                              std::span<const port::Rect> rects) {
    if (!rects.empty()) Platform().presentRects(handle_, image, rects, at);
}

void TForm::RegisterControl(TControl* control) {
    controls_.push_back(control);
}

void TForm::UnregisterControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // Focus and capture are plain pointers too; left set, the next key or mouse message would
    // reach a control that is gone.
    if (activeControl_ == control) activeControl_ = nullptr;
    if (capture_ == control) capture_ = nullptr;
}

std::uint32_t TForm::StartTimer(std::function<void()> tick, std::uint32_t intervalMs) {
    const std::uint32_t id = nextTimerId_++;
    if (!Platform().setTimer(handle_, id, intervalMs))
        throw Exception("Not enough timers available");
    // Stored only once the system has accepted the timer, so a failure leaves no entry to remove.
    // Ids start at 1.
    timers_[id] = std::move(tick);
    return id;
}

void TForm::StopTimer(std::uint32_t id) {
    // An unknown or already stopped id erases nothing and is ignored. A tick still in the queue
    // then finds no entry in handleMessage and is dropped.
    if (timers_.erase(id)) Platform().killTimer(handle_, id);
}

void TForm::SetActiveControl(TControl* control) {
    if (control == activeControl_) return;
    TControl* previous = activeControl_;
    // Changed before either control is told, so both see the new active control when they redraw
    // or react. Null leaves the form with no focus.
    activeControl_ = control;
    if (previous) previous->FocusChanged();
    if (control) control->FocusChanged();
}

namespace {

// The tab position of a control: its parents' tab orders, then its own.
std::vector<std::int32_t> TabPath(const TControl* control) {
    std::vector<std::int32_t> path;
    // Outermost parent first, so paths compare level by level: a child with order 0 in a group
    // with order 2 gives {2, 0}, which sorts after {1} and before {3}.
    for (const TControl* c = control; c; c = c->Parent()) path.insert(path.begin(), c->TabOrder);
    return path;
}

} // namespace

void TForm::SelectNext(bool forward) {
    std::vector<TControl*> order;
    for (TControl* c : controls_)
        if (c->CanFocus() && c->Enabled() && c->ShowingOnForm()) order.push_back(c);
    if (order.empty()) return;
    // Stable, so controls with equal paths keep their creation order.
    std::stable_sort(order.begin(), order.end(),
                     [](const TControl* a, const TControl* b) { return TabPath(a) < TabPath(b); });
    auto at = std::find(order.begin(), order.end(), activeControl_);
    // With no active control in the list, the start is chosen so that the step lands on the first
    // control going forward, or on the last going back.
    std::ptrdiff_t index = at == order.end() ? (forward ? -1 : 0) : at - order.begin();
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    // The second + count handles the negative remainder: with three controls, back from 0 gives
    // (-1 % 3 + 3) % 3 = 2, and forward from 2 gives 0.
    index = ((index + (forward ? 1 : -1)) % count + count) % count;
    SetActiveControl(order[static_cast<std::size_t>(index)]);
}

TControl* TForm::controlAt(port::Point point) const {
    // Searched from the newest control back, the reverse of painting order, so the one seen on top
    // is found first.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        if (!control->ShowingOnForm() || !control->BoundsOnForm().contains(point)) continue;
        // A disabled control, or one inside a disabled parent, swallows the click; it doesn't fall
        // through to what lies beneath.
        for (const TControl* c = control; c; c = c->Parent())
            if (!c->Enabled()) return nullptr;
        return control;
    }
    return nullptr;
}

bool TForm::dialogKey(const port::Message& message) {
    const std::uint32_t key = message.key;
    if (key == port::vk::Tab && !(message.modifiers & (port::mod::Control | port::mod::Alt))) {
        SelectNext(!(message.modifiers & port::mod::Shift));
        return true;
    }
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    if (!letter || (message.modifiers & port::mod::Control)) return false;
    for (TControl* control : controls_) {
        // Alt isn't required: a plain letter works as well, once the active control has declined
        // it. Disabled or hidden controls are passed over, so a later one with the same letter can
        // still answer.
        if (control->Accelerator() != static_cast<char>(key)) continue;
        if (!control->Enabled() || !control->ShowingOnForm()) continue;
        if (control->CanFocus()) control->SetFocus();
        control->Activate();
        return true;
    }
    return false;
}

void TForm::handleMessage(const port::Message& message) {
    using namespace port::msg;
    Guarded([&] {
        switch (message.message) {
        case Paint: // the system lost what the window showed
            // The full paint covers whatever was waiting. A Repaint already posted then finds an
            // empty area and paints nothing, unless more was invalidated meanwhile.
            invalid_ = {};
            paint(clientRect());
            break;
        case Repaint: {
            // Flag and area are cleared before painting, so an Invalidate made during the paint
            // posts a new message instead of being lost.
            paintPending_ = false;
            const port::Rect area = invalid_;
            invalid_ = {};
            paint(area);
            break;
        }
        // Qualified because the plain name Close finds the form's own method first.
        case port::msg::Close:
            Close();
            break;
        case Timer: {
            auto it = timers_.find(message.key);
            if (it != timers_.end()) {
                auto tick = it->second; // the tick may stop its own timer
                tick();
            }
            break;
        }
        case LButtonDown:
        case RButtonDown:
        case MButtonDown: {
            TControl* control = controlAt(message.point);
            if (!control) break;
            const port::Rect b = control->BoundsOnForm();
            // Later moves and the release go to this control even when the pointer leaves it, in
            // its own coordinates: (130, 55) on a control at (100, 50) arrives as (30, 5).
            capture_ = control;
            const auto button = message.message == LButtonDown   ? TMouseButton::mbLeft
                                : message.message == RButtonDown ? TMouseButton::mbRight
                                                                 : TMouseButton::mbMiddle;
            if (button == TMouseButton::mbLeft && control->CanFocus()) control->SetFocus();
            control->MouseDown(button, message.point.x - b.left, message.point.y - b.top);
            break;
        }
        case MouseMove:
            // Moves with no button held reach no control.
            if (capture_) {
                const port::Rect b = capture_->BoundsOnForm();
                capture_->MouseMove(message.point.x - b.left, message.point.y - b.top);
            }
            break;
        case LButtonUp:
        case RButtonUp:
        case MButtonUp:
            if (TControl* control = capture_) {
                // Released before MouseUp runs, so whatever the handler starts finds no capture
                // left. Any button's release ends it, not just the one that began it.
                capture_ = nullptr;
                const port::Rect b = control->BoundsOnForm();
                const auto button = message.message == LButtonUp   ? TMouseButton::mbLeft
                                    : message.message == RButtonUp ? TMouseButton::mbRight
                                                                   : TMouseButton::mbMiddle;
                control->MouseUp(button, message.point.x - b.left, message.point.y - b.top);
            }
            break;
        case KeyDown:
        case SysKeyDown:
            // The active control goes first, so one that takes typed letters or Tab keeps them
            // from acting as shortcuts.
            if (activeControl_ && activeControl_->KeyDown(message.key, message.modifiers)) break;
            dialogKey(message);
            break;
        case KeyUp:
        case SysKeyUp:
            if (activeControl_) activeControl_->KeyUp(message.key, message.modifiers);
            break;
        default:
            break;
        }
    });
}

} // namespace vcl
