// Fountain: drops thrown up from the bottom that fall back in arcs.
(declare init
  (set $numParticles 120)
  (set $useAspect 1)
  (set $useBlendType 2)
  (set $relativeTime 1))
(declare particle
  (set $seed (wrap (* (sin (* (+ $particle 1) 12.9898)) 43758.5453)))
  (set $age (wrap (+ (* $time 0.6) $seed)))
  (set $x (* (- $seed 0.5) 0.9 $age))
  (set $y (+ 0.55 (* -3.8 $age) (* 3.8 $age $age)))
  (set $size 0.006)
  (set $fade (* $age 0.7)))
