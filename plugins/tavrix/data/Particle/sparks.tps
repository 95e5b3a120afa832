// Sparks: short streaks flying out from the centre in every direction.
(declare init
  (set $numParticles 90)
  (set $useAspect 1)
  (set $relativeTime 1))
(declare particle
  (set $seed (wrap (* (sin (* (+ $particle 1) 3.7)) 9151.31)))
  (set $life (wrap (+ (* $time 0.8) $seed)))
  (cart $x $y (* $life (+ 0.3 (* $seed 0.4))) (* $particle 2.3999))
  (cart $xend $yend (* $life (+ 0.26 (* $seed 0.35))) (* $particle 2.3999))
  (set $style 2)
  (set $fade $life))
