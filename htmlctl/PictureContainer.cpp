/*
 * Loads and animates the pictures that HTML labels show. Free functions find resources, decode
 * bytes, read GIF frame delays and place a picture inside a box. TPictureBytes keeps the raw bytes
 * in data_ beside a decoded picture_. TFramedPicture decodes a single chosen GIF frame from those
 * bytes. THTMLPicture adds URL loading and frame stepping driven by ticks. THTMLPictureCache holds
 * the pictures a label loads for itself. TPictureContainer holds named pictures and runs its own
 * 100 ms timer, counting frame changes in frameChanges_ for labels to poll.
 */
#include "PictureContainer.h"

#include <algorithm>

#include "GIFFrames.h"
#include "Resources.h"
#include "SysUtils.h"

namespace PictureContainer {
bool FindResource(const TResourceLookup& Lookup, const AnsiString& Name, std::string& Bytes) {
    // A supplied lookup replaces the default resource search entirely.
    if (Lookup) return Lookup(Name, Bytes);
    return Resources::FindResourceData(Name, Bytes);
}
// For example, ID 12 gives the name "#12".
AnsiString ResourceIDName(int ResID) { return "#" + std::to_string(ResID); }

std::unique_ptr<TGraphic> DecodePicture(const std::string& Bytes) {
    auto decoded = std::make_unique<TGraphic>();
    TStringStream stream(Bytes);
    try {
        decoded->LoadFromStream(&stream);
    } catch (const SysUtils::Exception&) {
        // Any decoder failure is rethrown with a single message; an empty result is an error too.
        throw SysUtils::Exception("Could not load image. Invalid format");
    }
    if (decoded->Empty()) throw SysUtils::Exception("Could not load image");
    return decoded;
}

std::string ReadPictureFile(const AnsiString& FileName) {
    return SysUtils::ReadRegularFile(FileName, MaxPictureFileBytes);
}

void LoadResource(TGraphic& Picture, const TResourceLookup& Lookup, const AnsiString& ResName) {
    std::string bytes;
    // A missing resource leaves the picture as it was.
    if (!FindResource(Lookup, ResName, bytes)) return;
    TStringStream s(bytes);
    Picture.LoadFromStream(&s);
}

int FrameTime(const std::string& Bytes, int n, bool& Transparent, int& Disposal) {
    const auto frames = GIFFrames::Scan(Bytes);
    // n is 1-based. Out of range it returns -1 and leaves Transparent and Disposal untouched.
    if (n < 1 || n > static_cast<int>(frames.size())) return -1;
    const GIFFrames::TFrameInfo& f = frames[static_cast<std::size_t>(n - 1)];
    Transparent = f.Transparent;
    Disposal = f.Disposal;
    return f.Delay;
}

void PlaceAt(TPicturePosition Position, int W, int H, int w, int h, int& X, int& Y) {
    // Free space is clamped at 0, so an oversized picture stays at the origin. For example, W 100
    // and w 40 centred gives X 30.
    const int freeX = std::max(0, W - w), freeY = std::max(0, H - h);
    X = Y = 0;
    switch (Position) {
    case bpTopRight: X = freeX; break;
    case bpBottomLeft: Y = freeY; break;
    case bpBottomRight:
        X = freeX;
        Y = freeY;
        break;
    case bpCenter:
        X = freeX / 2;
        Y = freeY / 2;
        break;
    default: break;
    }
}
} // namespace PictureContainer

// ---- TPictureBytes -------------------------------------------------------------------------------------

bool TPictureBytes::Empty() const { return dataEmpty_ || !picture_ || picture_->Empty(); }
int TPictureBytes::Width() const { return picture_ ? picture_->Width() : 0; }
int TPictureBytes::Height() const { return picture_ ? picture_->Height() : 0; }

void TPictureBytes::LoadFromStream(TStream* Stream) {
    data_.Clear();
    data_.LoadFromStream(Stream);
    dataEmpty_ = false;
    // The bytes are replaced first, then BytesChanged resets the subclass state, then the picture
    // is decoded, and only then are listeners told.
    BytesChanged();
    LoadPicture();
    Changed();
}

void TPictureBytes::AssignBytes(const TPictureBytes* Source) {
    picture_.reset();
    data_.Clear();
    dataEmpty_ = !Source || Source->dataEmpty_;
    if (!dataEmpty_) {
        // The source bytes are copied through a stream; a null or byteless source leaves this
        // picture empty.
        TStringStream copy(Source->data_.DataString());
        data_.LoadFromStream(&copy);
        try {
            LoadPicture();
        } catch (const SysUtils::Exception&) {
            // Kept as bytes, shown as nothing.
        }
    }
    Changed();
}

void TPictureBytes::SaveToStream(TStream* Stream) { data_.SaveToStream(Stream); }

void TPictureBytes::LoadFromFile(const AnsiString& FileName) {
    TStringStream s(PictureContainer::ReadPictureFile(FileName));
    LoadFromStream(&s);
}

void TPictureBytes::LoadFromResourceName(HINSTANCE, const AnsiString& ResName) {
    // The instance handle is ignored; the name goes through this picture's resource lookup.
    PictureContainer::LoadResource(*this, resourceLookup_, ResName);
}

void TPictureBytes::LoadFromResourceID(HINSTANCE Instance, int ResID) {
    LoadFromResourceName(Instance, PictureContainer::ResourceIDName(ResID));
}

// ---- TFramedPicture ------------------------------------------------------------------------------------

void TFramedPicture::LoadPicture() {
    picture_.reset();
    frameLeft_ = frameTop_ = frameWidth_ = frameHeight_ = 0;
    screenWidth_ = screenHeight_ = 0;
    const std::string& bytes = data_.DataString();
    // Non-GIF bytes, and GIFs whose ShownFrame returns 0, are decoded whole.
    std::string shown = bytes;
    if (GIFFrames::IsGIF(bytes)) {
        // The logical screen size is recorded so that GetMaxWidth and GetMaxHeight report the full
        // animation size.
        screenWidth_ = GIFFrames::ScreenWidth(bytes);
        screenHeight_ = GIFFrames::ScreenHeight(bytes);
        const auto frames = GIFFrames::Scan(bytes);
        const int n = frames.empty() ? 0 : ShownFrame(static_cast<int>(frames.size()));
        if (n > 0) {
            shown = FrameBytes(bytes, n);
            const GIFFrames::TFrameInfo& f = frames[static_cast<std::size_t>(n - 1)];
            frameLeft_ = f.Left;
            frameTop_ = f.Top;
            frameWidth_ = f.Width;
            frameHeight_ = f.Height;
        }
    }
    picture_ = PictureContainer::DecodePicture(shown);
}

bool TFramedPicture::IsGIFFile() const { return GIFFrames::IsGIF(data_.DataString()); }

int TFramedPicture::GetFrameCount() {
    if (!IsGIFFile()) return -1;
    // The frame count is scanned once and kept in frameCount_, where -1 means not counted yet.
    if (frameCount_ == -1) frameCount_ = static_cast<int>(GIFFrames::Scan(data_.DataString()).size());
    return frameCount_;
}

int TFramedPicture::GetFrameTime(int n) {
    return PictureContainer::FrameTime(data_.DataString(), n, frameTransp_, frameDisposal_);
}

int TFramedPicture::GetMaxWidth() { return screenWidth_ > 0 ? screenWidth_ : Width(); }
int TFramedPicture::GetMaxHeight() { return screenHeight_ > 0 ? screenHeight_ : Height(); }

void TFramedPicture::SetFrame(int n) {
    const int count = GetFrameCount();
    // With no frames, only frame 1 is accepted. For example, with 5 frames a request for 6 is
    // ignored.
    if (count > 0 ? (n < 1 || n > count) : n != 1) return;
    frame_ = n;
    // Without bytes only the frame number is recorded.
    if (dataEmpty_) return;
    try {
        LoadPicture();
    } catch (const SysUtils::Exception&) {
        // A frame that fails to decode shows as nothing instead of raising.
        picture_.reset();
    }
    if (OnFrameChange) OnFrameChange(this);
}

// ---- THTMLPicture ------------------------------------------------------------------------------------

THTMLPicture::THTMLPicture() : TFramedPicture(1) {}
THTMLPicture::~THTMLPicture() = default;

void THTMLPicture::BytesChanged() {
    TFramedPicture::BytesChanged();
    // New bytes restart at frame 1, and -1 restarts the timing.
    frame_ = 1;
    nextFrameTime_ = -1;
    tickCount_ = -1;
}

int THTMLPicture::ShownFrame(int Count) const { return frame_ >= 1 && frame_ <= Count ? frame_ : 0; }

// A decoder shows the first frame it meets: leave out the ones before the current frame.
std::string THTMLPicture::FrameBytes(const std::string& Bytes, int N) const { return GIFFrames::CutToFrame(Bytes, N); }

void THTMLPicture::Assign(TPersistent* Source) {
    picture_.reset();
    BytesChanged();
    auto* src = dynamic_cast<THTMLPicture*>(Source);
    // A source that is not an HTML picture is handed to TGraphic::Assign; a null source empties
    // this picture through AssignBytes.
    if (Source && !src) {
        TGraphic::Assign(Source);
        return;
    }
    if (src) stretch_ = src->stretch_;
    AssignBytes(src);
}

void THTMLPicture::LoadFromURL(const AnsiString& url) {
    const AnsiString upper = SysUtils::UpperCase(url);
    if (upper.rfind("RES://", 0) == 0) {
        // The URL is stored uppercased, but the resource or file name is taken from the original
        // text after the prefix.
        url_ = upper;
        resFileUrl_ = upper;
        LoadFromResourceName(nullptr, url.substr(6));
        return;
    }
    if (upper.rfind("FILE://", 0) == 0) {
        url_ = upper;
        resFileUrl_ = upper;
        // The name keeps the case it was written in; the file functions find it in any case.
        LoadFromFile(url.substr(7));
        return;
    }
    if (asynch_) {
        // While a download is flagged, further calls return at once.
        if (downloading_) return;
        url_ = upper;
        downloading_ = true; // nothing is ever fetched, so the picture stays empty
        return;
    }
    // Other URLs are only recorded.
    url_ = upper;
    resFileUrl_ = upper;
}

void THTMLPicture::FrameNext() {
    const int count = GetFrameCount();
    if (count < 1) return;
    // Frames wrap around: after the last comes 1, and before 1 comes the last.
    SetFrame(frame_ >= count ? 1 : frame_ + 1);
}

void THTMLPicture::FramePrev() {
    const int count = GetFrameCount();
    if (count < 1) return;
    SetFrame(frame_ <= 1 ? count : frame_ - 1);
}

bool THTMLPicture::Step() {
    // Only non-empty pictures with at least two frames animate.
    if (Empty() || GetFrameCount() < 2) return false;
    bool changed = false;
    if (nextFrameTime_ == -1) GetFrameTime(frame_);
    // Each tick adds 10 to the elapsed time. When the elapsed time reaches nextFrameTime_, the
    // picture advances and the time moves on by the new frame's delay.
    if (tickCount_ * 10 >= nextFrameTime_) {
        FrameNext();
        nextFrameTime_ += PictureContainer::FrameDelay(GetFrameTime(frame_));
        changed = true;
    }
    ++tickCount_;
    return changed;
}

void THTMLPicture::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (Empty()) return;
    if (stretch_) {
        // Stretch fills the whole rectangle; otherwise the picture is drawn unscaled at its
        // top-left corner.
        ACanvas->StretchDraw(Rect, picture_.get());
        return;
    }
    // The decoded image spans the logical screen with the frame at its own offset.
    ACanvas->Draw(Rect.Left, Rect.Top, picture_.get());
}

// ---- cache, items, container --------------------------------------------------------------------------

THTMLPicture* THTMLPictureCache::AddPicture() {
    items_.push_back(std::make_unique<THTMLPicture>());
    return items_.back().get();
}

THTMLPicture* THTMLPictureCache::FindPicture(const AnsiString& url) const {
    for (const auto& p : items_)
        if (p->ResFileURL() == url) return p.get();
    return nullptr;
}

void THTMLPictureCache::SetPicture(int Index, THTMLPicture* Value) {
    // at() throws for a bad index; the picture is copied through Assign.
    items_.at(static_cast<std::size_t>(Index))->Assign(Value);
}

bool THTMLPictureCache::HasAnimation() const {
    for (const auto& p : items_)
        if (!p->Empty() && p->GetFrameCount() > 1) return true;
    return false;
}

bool THTMLPictureCache::Animate() {
    bool changed = false;
    // Step is written first so that every picture steps, even after one has already changed.
    for (const auto& p : items_) changed = p->Step() || changed;
    return changed;
}

TPictureItem::TPictureItem(TCollection* Collection)
    : TCollectionItem(Collection), picture_(std::make_unique<THTMLPicture>()) {}
TPictureItem::~TPictureItem() = default;

void TPictureItem::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TPictureItem*>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    name_ = src->name_;
    Tag = src->Tag;
    picture_->Assign(src->picture_.get());
}

TPictureCollection::TPictureCollection(TPictureContainer* AOwner)
    : TOwnedCollection(AOwner, [](TCollection* c) { return new TPictureItem(c); }) {}

bool TPictureCollection::Animate() {
    bool changed = false;
    for (int i = 0; i < Count(); ++i) changed = Items(i)->Picture()->Step() || changed;
    return changed;
}

TPictureContainer::TPictureContainer(TComponent* AOwner)
    : TComponent(AOwner), items_(std::make_unique<TPictureCollection>(this)), timer_(new TTimer(this)) {
    // Only the interval is set here; the timer's enabled state is left as it is.
    timer_->SetInterval(100);
    timer_->OnTimer = [this](TObject*) { Animate(); };
}

TPictureContainer::~TPictureContainer() = default;

void TPictureContainer::Animate() {
    // One count is added per tick in which any picture changed.
    if (items_->Animate()) ++frameChanges_;
}

bool TPictureContainer::HasAnimation() const {
    for (int i = 0; i < items_->Count(); ++i) {
        THTMLPicture* p = items_->Items(i)->Picture();
        if (!p->Empty() && p->GetFrameCount() > 1) return true;
    }
    return false;
}

THTMLPicture* TPictureContainer::FindPicture(const AnsiString& Name) const {
    for (int i = 0; i < items_->Count(); ++i)
        if (SysUtils::UpperCase(items_->Items(i)->Name()) == Name) return items_->Items(i)->Picture();
    return nullptr;
}
