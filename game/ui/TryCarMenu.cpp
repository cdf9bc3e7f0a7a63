/*
 * Runs the car offer from its opening to the callback that continues the game. Initialize starts
 * the progress tweens, delays the decline buttons, moves the preview scene out of the menu, puts a
 * stripped copy of the car on the stand and stacks the preview camera on the main one. OnFrame
 * then turns the stand. ShowAd and SkipAd both end in DestroyMenu, which does its work once and
 * calls the callback last.
 */
#include "game/ui/TryCarMenu.h"

#include "engine/core/Fields.h"

#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/Texts.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/TrailEmitter.h"
#include "game/vehicle/WheelVehicle.h"

namespace Wrenfold::Brimstack::UI {

using namespace engine;

void TryCarMenu::Describe(Fields& f) {
    f.Field("noButton", &TryCarMenu::noButton)
        .Field("skipButton", &TryCarMenu::skipButton)
        .Field("claimButton", &TryCarMenu::claimButton)
        .Field("carTransform", &TryCarMenu::carTransform)
        .Field("euler", &TryCarMenu::euler)
        .Field("prevCarCamera", &TryCarMenu::prevCarCamera)
        .Field("progressBar", &TryCarMenu::progressBar)
        .Field("progressBarPercentageText", &TryCarMenu::progressBarPercentageText);
}

void TryCarMenu::OnCreate() {
    // Invoke finds this by its name a second after InitializeButtons, so it reads the progress_
    // that Initialize has stored rather than taking an argument.
    DefineMethod("ShowButtons", [this] {
        if (progress_ >= 1)
            SetShown(noButton, true);
        else
            SetShown(skipButton, true);
    });
}

void TryCarMenu::Initialize(const Shop::CarList::CarData& car, std::function<void()> onMenuClose,
                            float progress) {
    progress_ = progress;
    InitializeProgressBar(progress);
    InitializeButtons(progress);
    onClose = std::move(onMenuClose);
    carName_ = car.carName;
    DetachStudio();
    InitializePreviewCar(car.carPrefab.get());
    if (Camera* main = Camera::main(); main && prevCarCamera)
        main->AddToStack(prevCarCamera.get());
}

void TryCarMenu::InitializeProgressBar(float fillAmount) {
    if (Image* bar = progressBar.get()) {
        // The fill runs from whatever the image shows now to the target in one second. Both
        // lambdas hold a bare pointer to the image, which is why the tween is bound to it.
        tween::To([bar] { return bar->fillAmount(); }, [bar](float v) { bar->SetFillAmount(v); }, fillAmount,
                  1.0f)
            .BindTo(bar);
    }
    shownPercent_ = 0;
    SetText(progressBarPercentageText, "0%");
    // The count stays a float and is rounded only for the label: a progress of 0.35 counts from 0
    // to 35, and 12.5 on the way reads "12%".
    tween::FromTo([this](float v) { shownPercent_ = v; }, 0.0f, fillAmount * 100.0f, 1.0f)
        .OnUpdate(
            [this] { SetText(progressBarPercentageText, fmt::format("{0}%", RoundHalfEven(shownPercent_))); })
        .BindTo(this);
}

void TryCarMenu::InitializeButtons(float progress) {
    SetShown(noButton, false);
    SetShown(skipButton, false);
    // At full progress the claim button is there at once and noButton follows a second later;
    // below it only skipButton appears, after the same delay.
    SetShown(claimButton, progress >= 1);
    Invoke("ShowButtons", 1.0f);
}

void TryCarMenu::InitializePreviewCar(GameObject* carPrefab) {
    Transform* stand = carTransform.get();
    if (!carPrefab || !stand)
        return;
    // The copy is made under an inactive stand so that none of its driving components ever starts.
    GameObject& standObject = *stand->gameObject();
    bool wasActive = standObject.activeSelf();
    // The stand must stay inactive until the components below are dealt with; its earlier state is
    // put back at the end, so a stand that was hidden stays hidden.
    standObject.SetActive(false);
    GameObject* car = Instantiate(*carPrefab, stand);
    if (auto* player = car->GetComponent<PlayerController>())
        player->SetEnabled(false);
    if (auto* body = car->GetComponent<Rigidbody>()) {
        // Without gravity and as a kinematic body, the copy is not pulled off the stand by the
        // physics.
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
    }
    car->transform().SetLocalPosition(Vec3(0.0f));
    if (auto* sounds = car->GetComponent<VehicleBehaviour::CarSoundManager>())
        Destroy(sounds);
    if (auto* vehicle = car->GetComponent<VehicleBehaviour::WheelVehicle>())
        Destroy(vehicle);
    if (auto* player = car->GetComponent<PlayerController>())
        Destroy(player);
    // The wheels' skid-mark emitters belong to the driving car: without it they only complain.
    for (auto* trail : car->GetComponentsInChildren<VehicleBehaviour::Trails::TrailEmitter>(true))
        Destroy(trail);
    standObject.SetActive(wasActive);
}

void TryCarMenu::DetachStudio() {
    Transform& root = *transform();
    std::size_t n = 0;
    // Counts down because unparenting a child shortens the list; the indexes still to visit stay
    // valid. Children with a RectTransform are interface elements and stay in the menu, and at
    // most as many parts are taken as studio_ has slots.
    for (int i = root.childCount() - 1; i >= 0 && n < studio_.size(); --i) {
        Transform* part = root.GetChild(i);
        if (part->gameObject()->GetComponent<RectTransform>())
            continue;
        // Its local placement becomes its place in the world (far below the level).
        part->SetParent(nullptr, false);
        studio_[n++] = part->gameObject();
    }
}

void TryCarMenu::DestroyStudio() {
    // Each reference is cleared after use, so the second call, from OnDestroy after DestroyMenu,
    // finds nothing left to destroy.
    for (auto& part : studio_) {
        if (GameObject* o = part.get())
            Destroy(*o);
        part.reset();
    }
}

void TryCarMenu::OnDestroy() {
    // The detached parts are no longer children of the menu and would outlive it if it were
    // destroyed without passing through DestroyMenu.
    DestroyStudio();
}

void TryCarMenu::OnFrame() {
    if (Transform* stand = carTransform.get())
        stand->Rotate(euler * Time::DeltaTime());
}

void TryCarMenu::ShowAd() {
    // Once the menu is closing, a late press must not change the selected car.
    if (closed_)
        return;
    Shop::CarList::Instance()->SetSelectedCar(carName_);
    DestroyMenu();
}

void TryCarMenu::SkipAd() {
    DestroyMenu();
}

void TryCarMenu::DestroyMenu() {
    if (closed_)
        return;
    // Set before any of the teardown, so a call that comes back in here returns at once.
    closed_ = true;
    if (Camera* main = Camera::main())
        main->ClearStack();
    DestroyStudio();
    Menu::DestroyMenu();
    if (onClose) {
        // The callback is moved to a local first, so it stays alive while it runs even if the
        // menu's own members go, and it cannot be called twice.
        auto close = std::move(onClose);
        onClose = nullptr;
        close();
    }
}

}  // namespace Wrenfold::Brimstack::UI
