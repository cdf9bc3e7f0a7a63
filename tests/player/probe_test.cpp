/*
 * Lets play run four seconds, then sets the body to 30 along the car's forward axis and prints how
 * speed and grounding change over twelve frames.
 */
#include "LevelRig.h"
namespace playertest { namespace { using engine::Vec3;
TEST_F(LevelTest, ProbeFast) {
  Load();
  player->OnFuelChanged.Subscribe([&](float f) { printf("fuel=%.3f speed=%.2f g=%d\n", f, vehicle->Speed(), vehicle->IsGrounded()); });
  StartPlaying();
  Seconds(4);
  printf("---- set\n");
  body->SetVelocity(car->forward() * 30.0f);
  for (int i=0;i<12;++i) { Frame(); printf("frame speed=%.2f v=%.2f g=%d\n", Speed(), glm::length(body->velocity()), vehicle->IsGrounded()); }
}
}}
