// The try-car offer after a won level: the next car of the catalogue turning on its stand, a bar
// filling to the progress towards it and, once it is reached, the choice to take it. Taking it shows no
// advertisement: the car is selected at once. Either way the menu's closing continues to the next level.
#pragma once

#include "engine/fx/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/shop/CarList.h"
#include "game/ui/Menu.h"

#include <array>
#include <functional>

namespace Wrenfold::Brimstack::UI {

class TryCarMenu : public Menu {
    BRIM_TYPE(TryCarMenu)
  public:
    engine::Ref<engine::Button> noButton;
    engine::Ref<engine::Button> skipButton;
    engine::Ref<engine::Button> claimButton;
    engine::Ref<engine::Transform> carTransform;
    engine::Vec3 euler{0, 45, 0};
    engine::Ref<engine::Camera> prevCarCamera;
    engine::Ref<engine::Image> progressBar;
    engine::Ref<engine::Text> progressBarPercentageText;

    void Initialize(const Shop::CarList::CarData& car, std::function<void()> onMenuClose, float progress);
    void ShowAd();
    void SkipAd();
    void DestroyMenu() override;

    const std::string& offeredCar() const { return carName_; }

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;
    static void Describe(engine::Fields& f);

  private:
    // The preview studio (stand, backdrop, overlay camera) is laid out in metres, but the template keeps
    // it under the menu's canvas, whose scale follows the screen in x and y only: on any screen but the
    // reference one it was squashed (the stand small and high, the backdrop short of the picture's
    // foot, the scene showing below it). Initialize takes it out into the scene as laid out; it goes
    // with the menu.
    void DetachStudio();
    void DestroyStudio();
    std::array<engine::Ref<engine::GameObject>, 8> studio_;
    void InitializeProgressBar(float fillAmount);
    void InitializeButtons(float progress);
    void InitializePreviewCar(engine::GameObject* carPrefab);

    std::string carName_;
    std::function<void()> onClose;
    float progress_ = 0;
    float shownPercent_ = 0;
    bool closed_ = false;
};

}  // namespace Wrenfold::Brimstack::UI
