// The try-car offer after a won level: the next car of the catalogue turning on its stand, a bar
// filling to the progress towards it and, once it is reached, the choice to take it. Taking it shows no
// advertisement: the car is selected at once. Either way the menu's closing continues to the next level.
#pragma once

#include "engine/fx/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/shop/CarList.h"
#include "game/ui/Menu.h"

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
    static void Describe(engine::Fields& f);

  private:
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
