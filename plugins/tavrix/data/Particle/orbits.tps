// Orbits: dots on six rings, the inner ones faster, swelling with the music.
(declare init
  (set $numParticles 60)
  (set $useAspect 1)
  (set $useBlendType 1))
(declare particle
  (set $ring (+ 0.1 (* 0.08 (% $particle 6))))
  (cart $x $y $ring (+ (* $time (/ 0.6 (+ $ring 0.2))) (* $particle 2.3999)))
  (set $size (+ 0.004 (* 0.01 $midPeak)))
  (set $fade 0.2))
