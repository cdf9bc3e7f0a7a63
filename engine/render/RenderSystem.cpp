// The frame: cameras, sky, scene passes, overlay stacks, motion blur composition and the UI.
#include "engine/render/RenderSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/fx/Camera.h"
#include "engine/fx/FxModule.h"
#include "engine/fx/Light.h"
#include "engine/fx/PostProcessVolume.h"
#include "engine/fx/RenderSettings.h"
#include "engine/render/MeshCache.h"
#include "engine/render/ScenePass.h"
#include "engine/render/Shaders.h"
#include "engine/render/TextureCache.h"
#include "engine/render/UiRenderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine::render {

namespace {

// Draws a whole frame from the active and persistent scenes into a given framebuffer. RenderSystem
// is a thin module that forwards to Gpu, which owns the GL objects and the state kept between
// frames. RenderFrame gathers and sorts the base cameras, chooses between drawing straight into
// the target and drawing into a texture for motion blur, runs DrawCamera for each camera and its
// overlays, composes if needed and draws the UI last. Init must have succeeded before the first
// frame, and the GL context must be current throughout, destruction included.
Vec3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

View MakeView(const Camera& cam, float aspect) {
    const Transform& t = *cam.transform();
    View v;
    v.position = t.position();
    v.view = glm::lookAtLH(v.position, v.position + t.forward(), t.up());
    // The planes are forced apart so the projection stays finite: near 0 and far 0 become 0.001
    // and 0.011.
    float n = std::max(cam.nearClipPlane, 0.001f), f = std::max(cam.farClipPlane, n + 0.01f);
    if (cam.orthographic) {
        // The size is half the view's height: 5 at aspect 2 shows 10 units vertically and 20
        // horizontally.
        float h = cam.orthographicSize;
        v.proj = glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, n, f);
    } else {
        // The field of view is vertical and in degrees. The left-handed matrix matches lookAtLH
        // above, and its depth range of -1 to 1 is GL's default clip range.
        v.proj = glm::perspectiveLH_NO(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)), aspect, n, f);
    }
    v.viewProj = v.proj * v.view;
    v.mask = cam.cullingMask;
    return v;
}

// Hands the heap's free pages back to the system (glibc keeps them otherwise).
void ReturnFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

// Holds all GL state of the renderer. Construction compiles none of the sky and compose programs;
// Init does, so that it can report a failure.
class RenderSystem::Gpu {
  public:
    Gpu() : scene_(meshes_, textures_), ui_(textures_) {
        cameras_.reserve(16);
        allCameras_.reserve(16);
    }
    ~Gpu();
    bool Init(std::string& error);
    void RenderFrame(int width, int height, GLuint target);

    struct Target {
        GLuint fbo = 0, color = 0;
    };
    void EnsureTargets(int width, int height);
    void FreeTargets();
    void DrawCamera(Camera& camera, int width, int height, const Lighting& light, bool overlay);
    void DrawSky(const View& view);
    Lighting FrameLighting() const;
    float MotionBlurAmount(float& radial) const;
    void Compose(GLuint target, int width, int height, float blur, float radial);
    void GatherCameras();
    void RefreshLookups();

    // The two caches are declared before scene_ and ui_, whose constructors receive them: members
    // are initialized in declaration order and destroyed in reverse.
    MeshCache meshes_;
    TextureCache textures_;
    ScenePass scene_;
    UiRenderer ui_;
    GlProgram sky_, compose_;
    GLint skyInvViewProj_ = -1, skyCamera_ = -1, skyTop_ = -1, skyHorizon_ = -1, skyBelow_ = -1;
    GLint composeCurrent_ = -1, composeHistory_ = -1, composeBlend_ = -1, composeRadial_ = -1;
    // Core GL refuses to draw without a bound vertex array, so the full-screen passes, which read
    // no attributes, bind this empty one.
    GLuint emptyVao_ = 0;
    // The pair swaps roles: targets_[current_] takes the new frame while the other holds the
    // previous one.
    Target targets_[2];
    GLuint depth_ = 0;
    int current_ = 0;
    bool historyValid_ = false;
    int width_ = 0, height_ = 0;
    std::vector<Camera*> cameras_;
    // What the scenes held when the hierarchy last changed: every camera, the sun, the post-processing
    // volume a camera-less lookup finds (walking the scenes for them each frame costs a millisecond).
    std::vector<Camera*> allCameras_;
    Light* sun_ = nullptr;
    PostProcessVolume* anyVolume_ = nullptr;
    // The all-ones start value makes the first RefreshLookups walk the scenes.
    std::uint64_t lookupSerial_ = ~0ull;
    const Scene* lookupScene_ = nullptr;
    RenderStats stats_;
    std::string glRenderer_;
    std::uint64_t frames_ = 0;
    static constexpr std::uint64_t kTrimAfterFrames = 120;
    static constexpr std::uint64_t kTrimEveryFrames = 600;
    static constexpr std::uint64_t kKeepTargetsFrames = 120;
    std::uint64_t blurFrame_ = 0;  // the last frame drawn with motion blur
    // The batch build count last seen, and the frame number at which the heap is trimmed because
    // of it.
    std::uint64_t trimmedBuilds_ = 0, trimAt_ = 0;
};

// A repeated call returns the module already installed and builds nothing again. On a failed Init
// the result is null and error has the text.
RenderSystem* RenderSystem::Install(Runtime& rt, std::string& error) {
    if (auto* r = rt.FindModule<RenderSystem>())
        return r;
    InstallFx(rt);  // the fog, sky and ambient light it draws with
    auto& r = rt.InstallModule<RenderSystem>();
    if (!r.gpu_->Init(error))
        return nullptr;
    return &r;
}

RenderSystem::RenderSystem() : gpu_(std::make_unique<Gpu>()) {}

RenderSystem::~RenderSystem() = default;

void RenderSystem::RenderFrame(int width, int height, unsigned int target) {
    gpu_->RenderFrame(width, height, target);
}

const RenderStats& RenderSystem::stats() const {
    return gpu_->stats_;
}

std::uint64_t RenderSystem::meshUploads() const {
    return gpu_->meshes_.uploads();
}

std::uint64_t RenderSystem::sceneWalks() const {
    return gpu_->scene_.gathers();
}

std::size_t RenderSystem::staticsReleased() const {
    return gpu_->scene_.statics().released();
}

const std::string& RenderSystem::glRenderer() const {
    return gpu_->glRenderer_;
}

// Blocks until the GPU has completed every command issued so far.
void RenderSystem::Finish() {
    glFinish();
}

RenderSystem::Gpu::~Gpu() {
    FreeTargets();
    glDeleteVertexArrays(1, &emptyVao_);
}

// Stops at the first program that fails, so error describes that one. The uniform locations are
// looked up once here, as they stay fixed for a linked program.
bool RenderSystem::Gpu::Init(std::string& error) {
    if (!scene_.Build(error) || !ui_.Build(error) ||
        !sky_.Build("sky", shaders::kFullscreenVertex, shaders::kSkyFragment, error) ||
        !compose_.Build("compose", shaders::kFullscreenVertex, shaders::kComposeFragment, error))
        return false;
    skyInvViewProj_ = sky_.Uniform("uInvViewProj");
    skyCamera_ = sky_.Uniform("uCameraPos");
    skyTop_ = sky_.Uniform("uSkyColor");
    skyHorizon_ = sky_.Uniform("uHorizonColor");
    skyBelow_ = sky_.Uniform("uBelowColor");
    composeCurrent_ = compose_.Uniform("uCurrent");
    composeHistory_ = compose_.Uniform("uHistory");
    composeBlend_ = compose_.Uniform("uBlend");
    composeRadial_ = compose_.Uniform("uRadial");
    glGenVertexArrays(1, &emptyVao_);
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    glRenderer_ = name ? name : "?";
    return true;
}

void RenderSystem::Gpu::FreeTargets() {
    for (Target& t : targets_) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        // Zeroed names make a second call harmless, since GL ignores deletes of 0, and make
        // EnsureTargets allocate again even when the size is unchanged.
        t = Target{};
    }
    glDeleteRenderbuffers(1, &depth_);
    depth_ = 0;
}

void RenderSystem::Gpu::EnsureTargets(int width, int height) {
    // The fbo is tested along with the size because FreeTargets leaves width_ and height_ as they
    // were.
    if (width == width_ && height == height_ && targets_[0].fbo)
        return;
    FreeTargets();
    // One depth buffer serves both: only the frame being drawn needs one (the other is the history).
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    for (Target& t : targets_) {
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    width_ = width;
    height_ = height;
    // The new textures have undefined contents, so the next Compose must not blend from them.
    historyValid_ = false;
}

Lighting RenderSystem::Gpu::FrameLighting() const {
    Lighting l;
    if (const Light* sun = sun_) {
        l.sunDirection = glm::normalize(sun->transform()->forward());
        // A negative intensity counts as zero, so the sun cannot take light away.
        l.sunColor = Rgb(sun->color) * std::max(0.0f, sun->intensity);
    } else {
        // Without a sun, a fixed light shining down at a slant keeps the scene from being lit by
        // ambient alone.
        l.sunDirection = glm::normalize(Vec3(0.35f, -0.8f, 0.5f));
        l.sunColor = Vec3(0.9f, 0.88f, 0.82f);
    }
    EnvironmentSettings env = RenderSettings::environment();
    l.skyAmbient = Rgb(env.ambientSkyColor);
    l.groundAmbient = Rgb(env.ambientGroundColor);
    FogSettings fog = RenderSettings::fogSettings();
    // The shader gets the fog mode as a float: 0 off, 1 linear, 2 exponential, 3 for the remaining
    // mode.
    float mode = !fog.enabled                       ? 0.0f
                 : fog.mode == FogMode::Linear      ? 1.0f
                 : fog.mode == FogMode::Exponential ? 2.0f
                                                    : 3.0f;
    l.fog = Vec4(mode, fog.startDistance, fog.endDistance, fog.density);
    l.fogColor = Rgb(fog.color);
    return l;
}

void RenderSystem::Gpu::DrawSky(const View& view) {
    EnvironmentSettings env = RenderSettings::environment();
    FogSettings fog = RenderSettings::fogSettings();
    Mat4 inv = glm::inverse(view.viewProj);
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a fragment at the cleared far depth pass, which LESS would reject. With depth
    // writes off, the sky does not hide anything drawn after it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    sky_.Use();
    glUniformMatrix4fv(skyInvViewProj_, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(skyCamera_, 1, glm::value_ptr(view.position));
    Vec3 top = Rgb(env.skyColor), horizon = Rgb(env.horizonColor);
    // Below the horizon the sky meets the fog, so far things and the sky blend into one haze.
    Vec3 below = fog.enabled ? Rgb(fog.color) : horizon;
    glUniform3fv(skyTop_, 1, glm::value_ptr(top));
    glUniform3fv(skyHorizon_, 1, glm::value_ptr(horizon));
    glUniform3fv(skyBelow_, 1, glm::value_ptr(below));
    glBindVertexArray(emptyVao_);
    // Three vertices without buffers: the vertex shader has to derive their positions itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    // The mask also governs glClear, so leaving it off would turn a later depth clear into a
    // no-op.
    glDepthMask(GL_TRUE);
}

// Draws one camera into the bound framebuffer, then the overlay cameras of its stack through a
// call to itself with overlay set.
void RenderSystem::Gpu::DrawCamera(Camera& cam, int width, int height, const Lighting& light, bool overlay) {
    Vec4 r = cam.rect;
    int x = static_cast<int>(r.x * width), y = static_cast<int>(r.y * height);
    // The camera's rect is in fractions of the frame: x 0.5 and width 0.5 of 1280 pixels give x =
    // 640 and w = 640. At least one pixel remains, so the aspect below does not divide by zero.
    int w = std::max(1, static_cast<int>(r.z * width)), h = std::max(1, static_cast<int>(r.w * height));
    glViewport(x, y, w, h);
    // glClear ignores the viewport but obeys the scissor, so without it a camera covering part of
    // the frame would wipe the rest.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    View view = MakeView(cam, static_cast<float>(w) / static_cast<float>(h));
    // An overlay keeps the colour beneath and resets depth, whatever its own clear flags say, so
    // that it lands on top. With a flag not handled here, a base camera keeps both colour and
    // depth.
    if (overlay) {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClearFlags::SolidColor) {
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClearFlags::Skybox) {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    double now = Runtime::Current().clock().frameTime;
    bool sky = !overlay && cam.clearFlags == CameraClearFlags::Skybox;
    // The sky is passed as a callback, which leaves its place among the passes to ScenePass. An
    // empty call is made when this camera shows no sky.
    scene_.Draw(view, light, now, stats_, [&] {
        if (sky)
            DrawSky(view);
    });
    // Stacks go one level deep, as an overlay's own stack is not followed. Overlays draw in list
    // order; empty references, disabled cameras and cameras that are not of the overlay type are
    // skipped.
    if (!overlay) {
        for (const Ref<Camera>& ref : cam.cameraStack) {
            Camera* o = ref.get();
            if (o && o->renderType == CameraRenderType::Overlay && o->isActiveAndEnabled())
                DrawCamera(*o, width, height, light, true);
        }
    }
    // Switched off again so that composition and the UI can cover the whole frame.
    glDisable(GL_SCISSOR_TEST);
}

// Returns the share of the previous frame to blend in and sets radial, both zero when there is no
// blur. It reads cameras_ and anyVolume_, so GatherCameras has to run first.
float RenderSystem::Gpu::MotionBlurAmount(float& radial) const {
    radial = 0;
    Camera* main = nullptr;
    for (Camera* c : cameras_) {
        if (c->CompareTag("MainCamera")) {
            main = c;
            break;
        }
    }
    PostProcessVolume* v = main ? main->gameObject()->GetComponent<PostProcessVolume>() : nullptr;
    // The fallback serves only when the main camera has no volume component. One that is present
    // but disabled ends in no blur.
    if (!v)
        v = anyVolume_;
    if (!v || !v->isActiveAndEnabled() || !v->hasMotionBlur || !v->motionBlurSettings.active)
        return 0;
    // Intensity 0.5 at weight 1 gives amount 0.5 and a result of 0.4; with clamp 0.1, radial is
    // 0.05. Amount is at most 1, so the result does not exceed 0.8 and some of the new frame
    // always shows.
    float amount = std::clamp(v->motionBlurSettings.intensity * v->weight, 0.0f, 1.0f);
    radial = std::clamp(v->motionBlurSettings.clamp, 0.0f, 0.25f) * amount;
    return std::min(0.85f, amount * 0.8f);
}

void RenderSystem::Gpu::Compose(GLuint target, int width, int height, float blur, float radial) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    compose_.Use();
    glUniform1i(composeCurrent_, 0);
    glUniform1i(composeHistory_, 1);
    // On the first blurred frame, or after a resize, the other texture holds no usable picture, so
    // the blend is zero.
    glUniform1f(composeBlend_, historyValid_ ? blur : 0.0f);
    glUniform1f(composeRadial_, radial);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, targets_[1 - current_].color);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targets_[current_].color);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    historyValid_ = true;
    // The frame just drawn becomes the history of the next. It is the scene as rendered, not the
    // blended result, so trails do not build up over many frames.
    current_ = 1 - current_;
}

void RenderSystem::Gpu::RefreshLookups() {
    Runtime& rt = Runtime::Current();
    // Both are compared: another active scene calls for a new walk even if the serial is the same.
    // The raw pointers kept here rely on the serial changing when objects come or go.
    if (rt.hierarchySerial() == lookupSerial_ && &rt.ActiveScene() == lookupScene_)
        return;
    lookupSerial_ = rt.hierarchySerial();
    lookupScene_ = &rt.ActiveScene();
    allCameras_.clear();
    auto gather = [this](const GameObject& o) {
        if (auto* c = o.GetComponent<Camera>(); c && c->isActiveAndEnabled())
            allCameras_.push_back(c);
    };
    rt.ActiveScene().ForEachObject(false, gather);
    rt.PersistentScene().ForEachObject(false, gather);
    sun_ = Light::Sun();
    anyVolume_ = FindObjectOfType<PostProcessVolume>(false);
}

void RenderSystem::Gpu::GatherCameras() {
    RefreshLookups();
    cameras_.clear();
    for (Camera* c : allCameras_) {
        // The enabled state and type are read again each frame because the list may date from an
        // earlier one.
        if (c->isActiveAndEnabled() && c->renderType == CameraRenderType::Base)
            cameras_.push_back(c);
    }
    // Insertion sort by ascending depth, so higher cameras draw later and on top. Equal depths
    // keep their gathered order: depths 0, -1, 0 become -1, 0, 0 with the two zeros not exchanged.
    for (std::size_t i = 1; i < cameras_.size(); ++i) {
        for (std::size_t j = i; j > 0 && cameras_[j - 1]->depth > cameras_[j]->depth; --j)
            std::swap(cameras_[j - 1], cameras_[j]);
    }
}

void RenderSystem::Gpu::RenderFrame(int width, int height, GLuint target) {
    stats_ = RenderStats{};
    // Such a call leaves the statistics at zero and does not advance frames_.
    if (width <= 0 || height <= 0 || !Runtime::TryCurrent())
        return;
    GatherCameras();
    scene_.BeginFrame(Runtime::Current());
    // Only motion blur needs the frame in a texture (and the previous one); otherwise draw straight
    // into the target.
    float radial = 0;
    float blur = MotionBlurAmount(radial);
    if (blur > 0) {
        EnsureTargets(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, targets_[current_].fbo);
        blurFrame_ = frames_;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        // A gap in the blur makes the stored frame stale; blending it in when blur resumes would
        // flash an old picture.
        historyValid_ = false;
        // The targets (three frames' worth of pixels) go while no blur has been drawn for a while.
        if (targets_[0].fbo && frames_ - blurFrame_ > kKeepTargetsFrames)
            FreeTargets();
    }
    glViewport(0, 0, width, height);
    glClearColor(0.08f, 0.09f, 0.12f, 1);
    glDepthMask(GL_TRUE);
    // The whole target is cleared first, so areas outside every camera's rect get a defined
    // colour.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Lighting light = FrameLighting();
    for (Camera* c : cameras_)
        DrawCamera(*c, width, height, light, false);
    if (blur > 0)
        Compose(target, width, height, blur, radial);
    // Drawn after composition and straight into the target, so the UI is neither blurred nor part
    // of the history.
    ui_.Draw(width, height, Runtime::Current().clock().unscaledTime, stats_);
    // Cache entries of destroyed objects are looked for every 300 frames, not each frame, so their
    // GPU memory may linger that long.
    if (++frames_ % 300 == 0) {
        meshes_.Sweep();
        textures_.Sweep();
    }
    // A scene's load (its files read, its objects made, the shaders compiled for its first frames)
    // leaves the heap with much freed room that the C library keeps; two seconds after the batches
    // were made for a new scene, it goes back to the system, and so does what the driver freed since
    // (shader variants compiled in play, released targets) every ten seconds. In Level_1 that takes
    // about 3 ms the first time and a third of a millisecond afterwards.
    if (scene_.statics().builds() != trimmedBuilds_) {
        trimmedBuilds_ = scene_.statics().builds();
        // Builds seen at frame 50 set the trim for frame 170; another build before then moves it
        // further back.
        trimAt_ = frames_ + kTrimAfterFrames;
    }
    if (frames_ == trimAt_ || frames_ % kTrimEveryFrames == 0)
        ReturnFreedHeap();
}

// Fills out with tightly packed RGBA rows, top row first, and leaves target bound.
void RenderSystem::ReadPixels(int width, int height, std::vector<std::uint8_t>& out, unsigned int target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // GL returns the bottom row first, so rows are swapped end for end. With height 5, rows 0 and
    // 4 and rows 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = out.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

}  // namespace engine::render
